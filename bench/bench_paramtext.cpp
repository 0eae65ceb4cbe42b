// Config text parsing speed on 10 MB of text in two shapes (one class of
// 50 000 entries; 5 000 classes of 12, as entries come in fours), beside reading the same bytes
// through the same line-counting stream one at a time (the limit). A flat
// class must parse in linear time: the 50 000-entry class is also timed at
// half its size.
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"
#include <chrono>
#include <cstdio>
#include <string>

namespace
{
// Four entries of about 4 * bytesPerEntry bytes together: an int, a float,
// an array and a string that fills the rest.
void AppendFour(std::string &s, int i, size_t bytesPerEntry)
{
  size_t start = s.size();
  std::string n = std::to_string(i);
  s += "  value" + n + " = " + n + ";\n";
  s += "  scale" + n + " = " + n + ".25;\n";
  s += "  list" + n + "[] = {" + n + ", 2.5, \"item\", {1, 2}, 0x1F, -7};\n";
  s += "  text" + n + " = \"";
  while (s.size() - start + 3 < 4 * bytesPerEntry) s += "hint ";
  s += "\";\n";
}

std::string Shape(int classes, int entriesPerClass, size_t bytes)
{
  size_t perEntry = bytes / (static_cast<size_t>(classes) * entriesPerClass);
  std::string s;
  s.reserve(bytes + bytes / 8);
  for (int c = 0; c < classes; ++c)
  {
    s += "class C" + std::to_string(c) + "\n{\n";
    for (int e = 0; e < entriesPerClass; e += 4) AppendFour(s, e, perEntry);
    s += "};\n";
  }
  return s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class F>
double Best(F f)
{
  double best = 1e9;
  for (int run = 0; run < 3; ++run)
  {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double t = Seconds(std::chrono::steady_clock::now() - t0);
    if (t < best) best = t;
  }
  return best;
}

double ParseSeconds(const std::string &text, int &entries)
{
  return Best([&] {
    ParamFile file;
    QIPreprocessedStream in(new QIStrStream(text.data(), static_cast<int>(text.size())));
    if (file.Parse(in) != LSNoError) fprintf(stderr, "parse failed\n");
    entries = 0;
    for (int i = 0; i < file.EntryCountRaw(); ++i)
      if (ParamClass *cls = file.EntryAt(i)->GetLoadedClassInterface()) entries += cls->EntryCountRaw();
  });
}

double ReadSeconds(const std::string &text)
{
  return Best([&] {
    QIPreprocessedStream in(new QIStrStream(text.data(), static_cast<int>(text.size())));
    unsigned sum = 0;
    for (int c = in.Get(); c >= 0; c = in.Get()) sum += static_cast<unsigned>(c);
    if (sum == 1) fprintf(stderr, "!");
  });
}

void Report(const char *name, const std::string &text)
{
  int entries = 0;
  double mb = text.size() / 1048576.0;
  double parse = ParseSeconds(text, entries);
  double read = ReadSeconds(text);
  printf("%-28s %6.1f MB %7d entries: parse %.3f s = %6.1f MB/s, read %.3f s = %6.1f MB/s, parse/read %.1fx\n", name,
         mb, entries, parse, mb / parse, read, mb / read, parse / read);
}
} // namespace

int main()
{
  const size_t bytes = 10u << 20;
  std::string flat = Shape(1, 50000, bytes);
  std::string many = Shape(5000, 12, bytes);
  Report("1 class of 50 000 entries", flat);
  Report("5 000 classes of 12 entries", many);

  std::string half = Shape(1, 25000, bytes / 2);
  int entries;
  double full = ParseSeconds(flat, entries);
  double halfTime = ParseSeconds(half, entries);
  printf("flat class, 50 000 vs 25 000 entries: time ratio %.2f (2 is linear, 4 quadratic)\n", full / halfTime);
  return 0;
}

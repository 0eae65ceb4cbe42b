// Config text parsing speed on 10 MB of text in two shapes (one class of
// 50 000 entries; 5 000 classes of 10 entries), beside reading the same bytes
// through the same line-counting stream one at a time (the limit). A flat
// class must parse in linear time: flat classes of 12 500 to 100 000 entries
// are timed per entry.
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"
#include <chrono>
#include <cstdio>
#include <string>

namespace
{
// count entries of about bytesPerEntry bytes each on average: ints, floats,
// arrays, and strings that make up the size.
void AppendEntries(std::string &s, int count, size_t bytesPerEntry)
{
  size_t start = s.size();
  for (int i = 0; i < count; ++i)
  {
    std::string n = std::to_string(i);
    switch (i % 4)
    {
    case 0: s += "  value" + n + " = " + n + ";\n"; break;
    case 1: s += "  scale" + n + " = " + n + ".25;\n"; break;
    case 2: s += "  list" + n + "[] = {" + n + ", 2.5, \"item\", {1, 2}, 0x1F, -7};\n"; break;
    default:
      s += "  text" + n + " = \"";
      while (s.size() - start + 3 < (i + 1) * bytesPerEntry) s += "hint ";
      s += "\";\n";
    }
  }
}

std::string Shape(int classes, int entriesPerClass, size_t bytes)
{
  size_t perEntry = bytes / (static_cast<size_t>(classes) * entriesPerClass);
  std::string s;
  s.reserve(bytes + bytes / 8);
  for (int c = 0; c < classes; ++c)
  {
    s += "class C" + std::to_string(c) + "\n{\n";
    AppendEntries(s, entriesPerClass, perEntry);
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
  std::string many = Shape(5000, 10, bytes);
  Report("1 class of 50 000 entries", flat);
  Report("5 000 classes of 10 entries", many);

  // Linear time shows as a steady time per entry while the class grows (the
  // distinct names also fill the global name bank, so caches cost a little).
  for (int count : {12500, 25000, 50000, 100000})
  {
    std::string text = Shape(1, count, bytes / 50000 * count);
    int entries;
    double t = ParseSeconds(text, entries);
    printf("flat class of %6d entries: %.3f s, %.2f us per entry\n", count, t, t * 1e6 / count);
  }
  return 0;
}

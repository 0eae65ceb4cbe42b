// Preprocessing speed on 10 MB of macro-heavy config text, beside GCC's
// `cpp -P` on the same text (a whole process, reading and writing files).
#include "engine/PreprocC/preprocC.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Generates config text full of macro calls, writes it to a file in a new temporary folder and
// times the project's preprocessor on it, then cpp on the same file. Each side keeps the best of
// up to three runs. Text is added in whole classes until the requested size is reached, so it can
// end slightly above it.
std::string MacroHeavyText(size_t bytes)
{
  std::string s = "#define VAL(a, b) {a, b, a + b}\n"
                  "#define NAME(x) name_##x\n"
                  "#define SCALE 1.5\n"
                  "#define PAIR(a, b) VAL(a, SCALE), VAL(b, SCALE)\n"
                  "#define HINT(n, f) class n { format = #f; scale = SCALE; };\n";
  for (int i = 0; s.size() < bytes; ++i)
  {
    std::string n = std::to_string(i);
    // PAIR expands to VAL calls that must be expanded again: for n = 7, PAIR(7, 2) ends as {7,
    // 1.5, 7 + 1.5}, {2, 1.5, 2 + 1.5}.
    s += "class C" + n + " /* generated */\n{\n  value[] = {PAIR(" + n + ", 2), VAL(3, " + n + ")};\n";
    s += "  NAME(item" + n + ") = \"text " + n + "\"; // comment\n";
    s += "  HINT(H" + n + ", DXT5)\n};\n";
    // Every eighth class adds a conditional; SCALE is defined above, so the #else part is skipped.
    if (i % 8 == 0) s += "#ifdef SCALE\nscaled = SCALE;\n#else\nscaled = 0;\n#endif\n";
  }
  return s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
} // namespace

int main()
{
  char folder[] = "/tmp/morwick-bench-preproc-XXXXXX";
  // mkdtemp writes the final name over the X characters, so folder has to be a writable array.
  if (!mkdtemp(folder)) return 1;
  std::string path = std::string(folder) + "/config.cpp";
  std::string text = MacroHeavyText(10u << 20);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << text;
  double mb = text.size() / 1048576.0;

  double ours = 1e9;
  int outSize = 0;
  for (int run = 0; run < 3; ++run)
  {
    auto t0 = std::chrono::steady_clock::now();
    QOStrStream out;
    PreprocOptions options;
    options.lineDirectives = true;
    if (!PreprocessorFunctionsHook->Preprocess(out, path.c_str(), options)) return 1;
    outSize = out.pcount();
    double t = Seconds(std::chrono::steady_clock::now() - t0);
    if (t < ours) ours = t;
  }
  printf("morwick preprocessor: %.1f MB in %.3f s = %.1f MB/s (output %.1f MB)\n", mb, ours, mb / ours,
         outSize / 1048576.0);

  std::string cmd = "cpp -P -undef -nostdinc -w '" + path + "' -o '" + folder + "/cpp.out' 2>/dev/null";
  if (std::system("cpp --version >/dev/null 2>&1") != 0) printf("cpp not found: no comparison\n");
  else
  {
    double cpp = 1e9;
    for (int run = 0; run < 3; ++run)
    {
      auto t0 = std::chrono::steady_clock::now();
      if (std::system(cmd.c_str()) != 0) break;
      double t = Seconds(std::chrono::steady_clock::now() - t0);
      if (t < cpp) cpp = t;
    }
    printf("cpp -P (whole process): %.3f s = %.1f MB/s\n", cpp, mb / cpp);
    // Speed is size over time, so the size cancels out: 0.6 s for cpp against 0.3 s here gives
    // 2.00, twice as fast.
    printf("ratio morwick / cpp speed: %.2f\n", cpp / ours);
  }
  std::string cleanup = std::string("rm -rf '") + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

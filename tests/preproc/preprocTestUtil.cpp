/*
 * Runs the preprocessor on files in a temporary folder and gathers output, log, success and error
 * code in one PreprocRun. A text is first written as main.cpp and then takes the same path as a
 * file. Each run preprocesses its input twice: the hook supplies everything but the error code,
 * which comes from a FilePreprocessor with the same options. The remaining helpers build the input
 * files and the expected texts.
 */
#include "tests/preproc/preprocTestUtil.h"
#include <filesystem>

void WriteTree(const TempDir &dir, const std::map<std::string, std::string> &files)
{
  for (const auto &[name, text] : files)
  {
    std::string path = dir.File(name);
    // Makes the folders of nested names such as "a/b.h" first; folders that already exist are no
    // error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileText(path, text);
  }
}

PreprocRun RunPreprocFile(const std::string &top, bool lineDirectives, const PreprocDefine *defines,
                          const PreprocLimits &limits)
{
  PreprocOptions options;
  options.defines = defines;
  options.lineDirectives = lineDirectives;
  options.limits = limits;
  PreprocRun run;
  {
    LogCapture log;
    QOStrStream out;
    run.ok = PreprocessorFunctionsHook->Preprocess(out, top.c_str(), options);
    // Takes the length from pcount, so the text needs no closing zero and may hold zero bytes.
    run.output.assign(out.str(), static_cast<size_t>(out.pcount()));
    for (std::string line : log.lines)
    {
      while (!line.empty() && line.back() == '\n') line.pop_back();
      run.log.push_back(line);
    }
  }
  {
    // Catches the messages of the second pass, so that run.log holds those of the first pass only.
    LogCapture quiet;
    QOStrStream out;
    FilePreprocessor pp(options);
    pp.IncludeFile(out, top.c_str());
    run.error = pp.GetError();
  }
  return run;
}

PreprocRun RunPreprocText(const std::string &text, bool lineDirectives, const PreprocDefine *defines,
                          const PreprocLimits &limits)
{
  // Must live until the run is over, as the folder belongs to this object; the result holds copies
  // and outlasts it.
  TempDir dir;
  WriteFileText(dir.File("main.cpp"), text);
  return RunPreprocFile(dir.File("main.cpp"), lineDirectives, defines, limits);
}

std::string WithFolder(const std::string &pattern, const std::string &folder)
{
  std::string s;
  for (char c : pattern)
    if (c == '@') s += folder;
    else s += c;
  return s;
}

int CountLines(const std::string &text)
{
  // Counts line ends, so text after the last one adds nothing: "a\nb" counts as 1.
  int n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  return n;
}

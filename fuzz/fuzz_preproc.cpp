// Feeds arbitrary text to the preprocessor. The input is split at "\n@@\n"
// into files: the first is main.cpp, the rest a.h, b.h, ... (in a folder
// "inc/" too), served from memory so that includes reach them.
#include "engine/PreprocC/preprocC.h"
#include <cstdint>
#include <map>
#include <string>

namespace
{
class MemoryPreprocessor : public FilePreprocessor
{
  const std::map<std::string, std::string> &_files;

public:
  MemoryPreprocessor(const PreprocOptions &options, const std::map<std::string, std::string> &files)
    : FilePreprocessor(options), _files(files)
  {
  }

protected:
  QIStrStream *LoadSource(const RString &path) override
  {
    std::string name(path.Data());
    for (char &c : name)
      if (c == '\\') c = '/';
    auto it = _files.find(name);
    if (it == _files.end()) return nullptr;
    return new QIStrStream(it->second.data(), static_cast<int>(it->second.size()));
  }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string all(reinterpret_cast<const char *>(data), size);
  std::map<std::string, std::string> files;
  size_t start = 0;
  for (int index = 0;; ++index)
  {
    size_t end = all.find("\n@@\n", start);
    std::string text = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (index == 0) files["main.cpp"] = text;
    else
    {
      std::string name(1, static_cast<char>('a' + (index - 1) % 26));
      files[name + ".h"] = text;
      files["inc/" + name + ".h"] = text;
    }
    if (end == std::string::npos) break;
    start = end + 4;
  }
  PreprocOptions options;
  options.lineDirectives = (size & 1) != 0;
  const PreprocDefine defines[] = {{"DEFINED", "1"}, {"EMPTY", nullptr}, {nullptr, nullptr}};
  options.defines = defines;
  // Small limits keep every run short.
  options.limits.maxIncludeDepth = 8;
  options.limits.maxExpansionBytes = 1 << 16;
  options.limits.maxOutputBytes = 1 << 20;
  MemoryPreprocessor pp(options, files);
  QOStrStream out;
  pp.IncludeFile(out, "main.cpp");
  volatile int sink = out.pcount();
  (void)sink;
  return 0;
}

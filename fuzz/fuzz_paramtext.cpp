// Feeds arbitrary bytes to the config text parser as preprocessor output,
// then writes the tree back and parses that text again. Nothing may crash,
// and text that the writer produced and that parses must write back the same.
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
std::string SaveText(const ParamFile &file)
{
  QOStrStream out;
  file.Save(out, 0, "\n");
  return std::string(out.str(), static_cast<size_t>(out.pcount()));
}

LSError ParseText(ParamFile &file, const void *data, size_t size)
{
  QIPreprocessedStream in(new QIStrStream(data, static_cast<int>(size)));
  return file.Parse(in);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > (1u << 20)) return 0;
  ParamFile file;
  ParseText(file, data, size);
  std::string first = SaveText(file);
  file.Clear();

  ParamFile back;
  if (ParseText(back, first.data(), first.size()) == LSNoError && SaveText(back) != first) abort();
  back.Clear();
  return 0;
}

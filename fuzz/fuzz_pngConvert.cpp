// Feeds arbitrary bytes as a PNG to the converter writing DXT PAA files,
// which encodes their first level while the rows are still decoded: the
// outcome and the file must be those of loading the whole picture first and
// saving it. The first byte picks the format.
#include "fuzz/fuzzPicture.h"
#include "img/Picture/pictureConvert.h"
#include "img/Picture/textureHints.h"
#include <cstdlib>
#include <vector>

namespace
{
std::vector<unsigned char> FileBytes(const std::string &path)
{
  std::vector<unsigned char> bytes;
  if (FILE *f = fopen(path.c_str(), "rb"))
  {
    unsigned char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
  }
  return bytes;
}

void InstallHints()
{
  const struct
  {
    const char *name;
    TexFormat format;
  } items[] = {{"*_5.paa", TexFormDXT5}, {"*_1.paa", TexFormDXT1}, {"*_3.paa", TexFormDXT3}};
  for (const auto &item : items)
  {
    TextureHints h;
    h._name = item.name;
    h._format = item.format;
    TextureHintsList.Add(h);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const bool installed = (InstallHints(), true);
  (void)installed;
  if (size < 1) return 0;
  const std::string suffix = std::string("_") + "513"[data[0] % 3] + ".paa";
  const FuzzTempFile source("-convert.png"), whole("-convert-whole" + suffix), piped("-convert-piped" + suffix);
  if (!source.Write(data + 1, size - 1)) return 0;

  Picture pic;
  const bool loaded = pic.Load(source.c_str(), 0) == 0;
  const ConversionResult result = ConvertPictureFile(source.c_str(), piped.c_str());
  if (!loaded)
  {
    // Nothing may be written for a file that fails to load.
    if (result != ConversionResult::LoadFailed || !FileBytes(piped.Path()).empty()) abort();
    return 0;
  }
  const bool saved = pic.Save(whole.c_str()) == 0;
  if (saved != (result == ConversionResult::Done)) abort();
  if (saved && FileBytes(whole.Path()) != FileBytes(piped.Path())) abort();
  return 0;
}

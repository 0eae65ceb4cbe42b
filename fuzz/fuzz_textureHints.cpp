// Builds a texture-conversion config tree from the input (hint classes with
// known and unknown keys, enum names, "items" and "version" counts of any
// value), loads it as the texture hints, matches names against the list,
// saves the list through the archive and walks it again in pass 2.
#include <cstddef>
#include <cstdint>
#include <string>
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "img/Procedural/converterConfig.h"
#include "img/Picture/textureHints.h"

namespace
{
struct Reader
{
  const uint8_t *data;
  size_t size, pos = 0;
  bool More() const { return pos < size; }
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  int32_t Int()
  {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }
  std::string Text()
  {
    size_t n = Byte() % 10;
    std::string s;
    while (n-- && More()) s += static_cast<char>(Byte());
    return s;
  }
};

const char *const Keys[] = {"name", "limitSize", "enableDXT", "dynRange", "mipmapFilter", "format",
                            "errorMetrics", "channelSwizzleA", "channelSwizzleR", "channelSwizzleG",
                            "channelSwizzleB", "virtualSwizzle", "autoreduce", "items", "version"};
const char *const Names[] = {"Default", "dxt5", "DXT1", "ARGB4444", "FadeOut", "NormalizeNormalMapNoise",
                             "Distance", "1-A", "1", "R", "ERROR", "", "*", "*_nohq.*"};
ParamClass *ClassOr(ParamClass *added, ParamClass *current) { return added ? added : current; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  Reader in{data, size};
  ParamFile file;
  ParamClass *hints = file.AddClass("textureHints");
  ParamClass *target = hints;
  for (int step = 0; step < 200 && in.More(); ++step)
  {
    const char *key = Keys[in.Byte() % (sizeof(Keys) / sizeof(Keys[0]))];
    switch (in.Byte() % 7)
    {
    // A name that a value holds already gives no class: the target stays.
    case 0: target = ClassOr(hints->AddClass(RStringB(("Item" + std::to_string(in.Byte() % 6)).c_str())), target); break;
    case 1: target = ClassOr(hints->AddClass(RStringB(in.Text().c_str())), target); break;
    case 2: target->Add(key, in.Int()); break;
    case 3: target->Add(key, Names[in.Byte() % (sizeof(Names) / sizeof(Names[0]))]); break;
    case 4: target->Add(key, RStringB(in.Text().c_str())); break;
    case 5: (in.Byte() & 1 ? hints : static_cast<ParamClass *>(&file))->Add(key, in.Int()); break;
    case 6: target->AddClass(key); break;
    }
  }
  LoadTextureHints(ParamEntryHandle(&file, &file));
  FindTextureHints("data\\rock_nohq.paa");
  FindTextureHints("");

  ParamFile saved;
  {
    ParamArchiveSaveEntry ar(new ParamClassEntry(ParamEntryHandle(&saved, &saved)), 0, nullptr);
    ar.Serialize("textureHints", TextureHintsList, 0);
  }
  {
    ParamArchiveLoadEntry ar(new ParamClassEntry(ParamEntryHandle(&saved, &saved)), nullptr);
    ar.SetPass(2);
    ar.Serialize("textureHints", TextureHintsList, 0);
  }
  ClearTextureHints();
  return 0;
}

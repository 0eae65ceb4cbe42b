#include "img/Picture/converterConfig.h"
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "img/Picture/pictureScript.h"
#include "img/Picture/textureHints.h"
#include "platform/registry.h"
#include <string>

const char *const ConverterConfigKeyDisplay = "HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel";
const char *const ConverterConfigKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel";

RString GetConverterConfigPath(RString &text)
{
  text = ConverterConfigKeyDisplay;
  std::string value;
  if (!ReadMachineRegistryValue(ConverterConfigKeyPath, "configPath", value)) return RString();
  // The value and its NUL must fit the buffer the path is read into.
  if (value.size() + 1 > static_cast<size_t>(ConverterConfigPathBytes)) return RString();
  return RString(value.c_str()); // up to the first NUL
}

bool LoadTextureHints(const ParamEntryHandle &root)
{
  RegisterPictureScript();
  ParamArchiveLoadEntry ar(new ParamClassEntry(root), nullptr);
  if (ar.Serialize("textureHints", TextureHintsList, 0) != 0)
    ParamArchive::ReportStatementError("ar.Serialize(\"textureHints\",TextureHintsList,0)");
  return true;
}

ConverterConfigResult LoadConverterConfig(RString &text)
{
  ParamFile file;
  RString path = GetConverterConfigPath(text);
  if (path.IsEmpty()) return CCRNoRegistry;
  text = path;
  // Messages of the preprocessor and the parser are logged by them; a file
  // that leaves no entries at the top level is as good as missing.
  file.Parse(path.Data());
  if (file.GetEntryCount() == 0) return CCRNoFile;

  int version;
  {
    ParamEntryHandle entry = file.GetEntryByName("convertVersion");
    version = entry->ToInt();
  }
  bool loaded;
  {
    ParamEntryHandle root(&file, &file);
    loaded = LoadTextureHints(root);
  }
  if (!loaded) return CCRBad;
  return version > ConverterConfigVersion ? CCRTooNew : CCROk;
}

#include "img/Picture/converterConfig.h"
#include "platform/registry.h"
#include <sys/stat.h>

const char *const ConverterConfigKeyDisplay = "HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel";
const char *const ConverterConfigKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel";

// Checks that the config named by the registry exists and is not empty; the
// config itself is parsed once the config-file library is part of the build.
ConverterConfigResult LoadConverterConfig(RString &text)
{
  std::string path;
  if (!ReadMachineRegistryValue(ConverterConfigKeyPath, "configPath", path) || path.empty())
  {
    text = ConverterConfigKeyDisplay;
    return CCRNoRegistry;
  }
  text = path.c_str();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return CCRNoFile;
  return CCROk;
}

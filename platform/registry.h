#pragma once
#include <map>
#include <string>

// The registry as INI files. Sections are full key paths and, like value
// names, compare ignoring ASCII case.
class IniFile
{
  struct NoCaseLess
  {
    bool operator()(const std::string &a, const std::string &b) const;
  };
  std::map<std::string, std::map<std::string, std::string, NoCaseLess>, NoCaseLess> _sections;

public:
  // Reads the file; a missing file is an empty registry (false).
  bool Load(const std::string &path);
  // Writes through a temporary and a rename.
  bool Save(const std::string &path) const;
  bool Get(const std::string &section, const std::string &name, std::string &value) const;
  void Set(const std::string &section, const std::string &name, const std::string &value);
  void Remove(const std::string &section, const std::string &name);
};

// $XDG_CONFIG_DIRS's first folder (default /etc/xdg) + /morwick/registry.ini.
std::string MachineRegistryPath();
// $XDG_CONFIG_HOME (default ~/.config) + /<company>/<application>.ini.
std::string UserProfilePath(const char *company, const char *application);

// Reads a machine-wide value, e.g. ("HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel",
// "configPath"). False when the file, the key or the value is missing.
bool ReadMachineRegistryValue(const char *keyPath, const char *valueName, std::string &value);

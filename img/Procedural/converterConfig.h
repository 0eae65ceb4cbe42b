#pragma once
#include "essentials/Strings/rString.h"

class ParamEntryHandle;

// Outcome of loading the texture-conversion config at start-up.
enum ConverterConfigResult
{
  CCROk = 0,
  CCRNoRegistry = 1, // registry entry missing or empty
  CCRNoFile = 2,     // config file not found or empty
  CCRBad = 3,        // config bad: it fails to parse
  CCRTooNew = 4,     // config needs a newer program
};

// The newest convertVersion this program understands.
const int ConverterConfigVersion = 8;
// Longest registry value of the config path, its terminating NUL included.
const int ConverterConfigPathBytes = 1024;

// The registry key that holds configPath, as the message shows it.
extern const char *const ConverterConfigKeyDisplay;
// The machine registry section of that key.
extern const char *const ConverterConfigKeyPath;

// The config path from the machine registry, or empty (missing, empty or
// too long for its 1024 bytes). text receives the key as the message shows it.
RString GetConverterConfigPath(RString &text);

// Loads the class "textureHints" of a config's root into TextureHintsList.
// Bad items are only logged; always true.
bool LoadTextureHints(const ParamEntryHandle &root);

// Reads the config path from the machine registry, loads the config and the
// texture hints it holds. text receives the key (result 1) or the config path.
// A config that fails to parse gives result 3 and loads no hints; then
// parseMessages, when given, receives the lines that the preprocessor and
// the parser logged, each with its line end.
ConverterConfigResult LoadConverterConfig(RString &text, RString *parseMessages = nullptr);

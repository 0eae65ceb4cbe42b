#pragma once
#include "essentials/Strings/rString.h"

// Outcome of loading the texture-conversion config at start-up.
enum ConverterConfigResult
{
  CCROk = 0,
  CCRNoRegistry = 1, // registry entry missing or empty
  CCRNoFile = 2,     // config file not found or empty
  CCRBad = 3,        // config bad
  CCRTooNew = 4,     // config needs a newer program
};

// The registry key that holds configPath, as the message shows it.
extern const char *const ConverterConfigKeyDisplay;
// The machine registry section of that key.
extern const char *const ConverterConfigKeyPath;

// Reads the config path from the machine registry, loads the config and the
// texture hints it holds. text receives the key (result 1) or the config path.
ConverterConfigResult LoadConverterConfig(RString &text);

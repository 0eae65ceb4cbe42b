/*
 * Serves the viewer's host calls without a window: messages go to standard error, questions get a
 * fixed answer, and settings live in an ini file under the user's profile path. Each settings call
 * loads that file anew, so nothing is cached between calls. A setting that cannot be read yields
 * the caller's default.
 */
#include "img/viewer/consoleViewerHost.h"
#include "platform/dynamicLibrary.h"
#include "platform/registry.h"
#include <climits>
#include <cstdio>
#include <filesystem>

std::string ViewerProfilePath() { return UserProfilePath("Haldrune", "morwick"); }

// Reads a leading number and ignores what follows: " -12px" gives -12, while "abc" or a lone "-"
// gives the default.
int ParseProfileInt(const std::string &text, int defaultValue)
{
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return defaultValue;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
  {
    value = value * 10 + (text[at] - '0');
    // Capped at every digit so that a long number cannot overflow. The cap is one above INT_MAX,
    // so that -2147483648 can still be told from -2147483647 below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void ConsoleViewerHost::ShowMessage(const std::string &text) { fprintf(stderr, "%s\n", text.c_str()); }

ViewerHost::Answer ConsoleViewerHost::AskYesNoCancel(const std::string &text)
{
  fprintf(stderr, "%s\n", text.c_str());
  // Nobody can answer here, and Cancel agrees to nothing.
  return Answer::Cancel;
}

void ConsoleViewerHost::WriteStandardError(const std::string &text)
{
  fputs(text.c_str(), stderr);
  fflush(stderr);
}

bool ConsoleViewerHost::PromptFileName(const FilePrompt &, std::string &) { return false; }

int ConsoleViewerHost::GetProfileInt(const std::string &section, const std::string &key, int defaultValue)
{
  IniFile ini;
  std::string text;
  if (!ini.Load(ViewerProfilePath()) || !ini.Get(section, key, text)) return defaultValue;
  return ParseProfileInt(text, defaultValue);
}

std::string ConsoleViewerHost::GetProfileString(const std::string &section, const std::string &key,
                                                const std::string &defaultValue)
{
  IniFile ini;
  std::string text;
  if (!ini.Load(ViewerProfilePath()) || !ini.Get(section, key, text)) return defaultValue;
  return text;
}

bool ConsoleViewerHost::WriteProfileString(const std::string &section, const std::string &key,
                                           const std::string &value)
{
  std::string path = ViewerProfilePath();
  IniFile ini;
  // The result is not checked, since on the first write there is no file yet.
  ini.Load(path);
  std::string old;
  if (ini.Get(section, key, old) && old == value) return true; // unchanged: not rewritten
  ini.Set(section, key, value);
  std::error_code ec;
  // With ec a failure does not throw; the result of Save tells the caller whether the value was
  // written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return ini.Save(path);
}

bool ConsoleViewerHost::WriteProfileInt(const std::string &section, const std::string &key, int value)
{
  // Written as decimal text, which ParseProfileInt reads back exactly for every int, INT_MIN
  // included.
  return WriteProfileString(section, key, std::to_string(value));
}

bool ConsoleViewerHost::ReadMachineValue(const std::string &keyPath, const std::string &valueName,
                                         std::string &value)
{
  return ReadMachineRegistryValue(keyPath.c_str(), valueName.c_str(), value);
}

DynamicLibraries &ConsoleViewerHost::Libraries() { return SystemDynamicLibraries(); }

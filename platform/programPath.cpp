/*
 * Finds the running program's path through the /proc/self/exe link, falls back to a remembered
 * argv[0], and cuts the file name from whichever it got.
 */
#include "platform/programPath.h"
#include <climits>
#include <unistd.h>

static std::string &Fallback()
{
  static std::string path;
  return path;
}

void SetProgramPathFallback(const char *argv0) { Fallback() = argv0 ? argv0 : ""; }

std::string GetExecutablePath()
{
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string GetProgramPath()
{
  std::string path = GetExecutablePath();
  return path.empty() ? Fallback() : path;
}

std::string GetProgramFileName()
{
  std::string path = GetProgramPath();
  size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos) return path.substr(cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);
  return path;
}

/*
 * Copies a name with slashes for backslashes; null gives an empty string.
 */
#include "platform/osPath.h"

std::string OsPath(const char *name)
{
  std::string path = name ? name : "";
  for (char &c : path)
    if (c == '\\') c = '/';
  return path;
}

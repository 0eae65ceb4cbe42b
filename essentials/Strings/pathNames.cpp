/*
 * Finds parts of a path without copying: the results point into the caller's text and last only as
 * long as it does.
 */
#include "essentials/Strings/pathNames.h"
#include <cstring>

const char *GetFileName(const char *path)
{
  const char *slash = nullptr;
  for (const char *s = path; *s; ++s)
    if (*s == '\\' || *s == '/') slash = s;
  if (slash) return slash + 1;
  // Reached only without a slash: "c:a.txt" gives "a.txt".
  if (path[0] && path[1] == ':') return path + 2;
  return path;
}

const char *GetFileExtension(const char *path)
{
  const char *dot = strrchr(path, '.');
  return dot ? dot : path + strlen(path);
}

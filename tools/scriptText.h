#pragma once
// Reading a script's text for the command-line tools.
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

// The rest of file, appended to text; false when it cannot be read, also
// when memory runs out for it.
inline bool ReadAll(FILE *file, std::string &text)
{
  char buffer[65536];
  size_t n;
  try
  {
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  }
  catch (const std::bad_alloc &)
  {
    return false;
  }
  return !ferror(file);
}

// The whole content of a regular file; false when it cannot be read.
inline bool ReadRegularFile(const char *name, std::string &text)
{
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return false;
  FILE *file = fopen(name, "rb");
  if (!file) return false;
  const bool ok = ReadAll(file, text);
  fclose(file);
  return ok;
}

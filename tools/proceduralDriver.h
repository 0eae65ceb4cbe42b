#pragma once
// What the two procedural drivers share: reading the script file, saving
// the result by extension, and their error messages on standard error.
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScript.h"
#include <cstdio>
#include <filesystem>
#include <string>

// The whole content of a regular file; false when it cannot be read.
inline bool ReadScriptFile(const char *name, std::string &text)
{
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return false;
  FILE *file = fopen(name, "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// Saves by the extension of name (TGA and PNG hold the pixels exactly); 0 or 1.
inline int SaveResult(Picture &picture, const char *name)
{
  RString errorText;
  if (picture.Save(name, nullptr, &errorText) == 0) return 0;
  if (errorText.IsEmpty()) fprintf(stderr, "Cannot save %s\n", name);
  else fprintf(stderr, "Cannot save %s: %s\n", name, errorText.Data());
  return 1;
}

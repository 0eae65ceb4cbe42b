#pragma once
// What the two procedural drivers share: saving the result by extension,
// and their error messages on standard error.
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScript.h"
#include "tools/scriptText.h"
#include <cstdio>

// Saves by the extension of name (TGA and PNG hold the pixels exactly); 0 or 1.
inline int SaveResult(Picture &picture, const char *name)
{
  RString errorText;
  if (picture.Save(name, nullptr, &errorText) == 0) return 0;
  if (errorText.IsEmpty()) fprintf(stderr, "Cannot save %s\n", name);
  else fprintf(stderr, "Cannot save %s: %s\n", name, errorText.Data());
  return 1;
}

#pragma once
#include "img/Picture/textureHints.h"
#include <functional>
#include <vector>

// Installs hint items for one test and empties the list afterwards.
struct HintsList
{
  explicit HintsList(std::vector<TextureHints> items)
  {
    ClearTextureHints();
    for (TextureHints &h : items) TextureHintsList.Add(h);
  }
  ~HintsList() { ClearTextureHints(); }
};

// A hint item for the file names matching pattern, with set's changes.
inline TextureHints Hint(const char *pattern, const std::function<void(TextureHints &)> &set)
{
  TextureHints h;
  h._name = pattern;
  set(h);
  return h;
}

/*
 * Holds the global hint list and looks up a file's entry by scanning from the front, so an earlier
 * pattern hides later ones that also match.
 */
#include "img/Picture/textureHints.h"
#include "essentials/Strings/pathNames.h"
#include "essentials/Strings/wildcard.h"

AutoArray<TextureHints> TextureHintsList;
const TextureHints DefaultTextureHints;

const TextureHints *FindTextureHints(const char *fileName)
{
  const char *name = GetFileName(fileName ? fileName : "");
  for (const TextureHints &hints : TextureHintsList)
    if (WildcardMatch(name, hints._name.Data())) return &hints;
  return &DefaultTextureHints;
}

void ClearTextureHints() { TextureHintsList.Clear(); }

void UnloadTextureHints() { ClearTextureHints(); }

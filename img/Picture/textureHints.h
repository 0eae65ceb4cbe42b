#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"
#include "img/Picture/errorMetric.h"
#include "img/Picture/mipmapFilter.h"
#include "img/Picture/texFormat.h"

// How a texture is written to PAA or PAC. The converter config holds a list of
// these, each matched by a wildcard pattern against the texture's file name.
// Reading a hint from the config (Serialize, through the archive) is added
// with the archive; the fields and their constructor defaults are complete.
struct TextureHints
{
  // Wildcard pattern matched against the file name without its folder.
  RString _name;
  // The automatic format choice may pick DXT1 or DXT5.
  bool _enableDXT = true;
  // Gamma-correct halving, linear-light average colour, precision warning.
  bool _enableDynRange = true;
  // A power-of-two texture is halved while a side exceeds this.
  int _limitSize = 65536;
  TexMipmapFilter _mipmapFilter = TexMipDefault;
  // TexFormDefault lets the writer choose.
  TexFormat _format = TexFormDefault;
  TexErrorMetric _errorMode = TexErrEye;
  // Source of each written channel, for the destination channels A, R, G, B.
  TexSwizzle _channelSwizzle[4] = {TSAlpha, TSRed, TSGreen, TSBlue};
  // The file records the swizzle so that readers undo it.
  bool _virtualSwizzle = true;
  // A uniform picture is cut to 4 x 4; an opaque DXT2..DXT5 choice becomes DXT1.
  bool _autoreduce = false;
};

// The hints loaded from the converter config, in config order; empty until
// loaded.
extern AutoArray<TextureHints> TextureHintsList;
// What every file gets when no item matches; never changed.
extern const TextureHints DefaultTextureHints;

// The first item whose pattern matches the file-name part of fileName (after
// the last '/' or '\\', or after a leading drive), ignoring ASCII case; else
// DefaultTextureHints. Never null; valid until the list is cleared.
const TextureHints *FindTextureHints(const char *fileName);
// Empties the list and frees its storage.
void ClearTextureHints();
// Application exit.
void UnloadTextureHints();

#include "img/Picture/mipmapFilter.h"

const EnumName *GetEnumNames(TexMipmapFilter)
{
  // Listed in the order the converter shows them: the alpha-weighted variant
  // comes before the fading one.
  static const EnumName names[] = {
    {TexMipDefault, "Default"},
    {TexMipFadeOut, "FadeOut"},
    {TexMipNormalizeNormalMap, "NormalizeNormalMap"},
    {TexMipNormalizeNormalMapAlpha, "NormalizeNormalMapAlpha"},
    {TexMipNormalizeNormalMapFade, "NormalizeNormalMapFade"},
    {TexMipAlphaNoise, "AlphaNoise"},
    {TexMipNormalizeNormalMapNoise, "NormalizeNormalMapNoise"},
    {-1, ""},
  };
  return names;
}

static const bool MipmapFilterNamesReady = (GetEnumNames(TexMipDefault), true);

#pragma once
#include "essentials/Containers/enumNames.h"

// What is done to every mipmap level after halving; also picks the kernel.
enum TexMipmapFilter
{
  TexMipDefault = 0,
  TexMipFadeOut = 1,
  TexMipNormalizeNormalMap = 2,
  TexMipNormalizeNormalMapFade = 3,
  TexMipNormalizeNormalMapAlpha = 4,
  TexMipAlphaNoise = 5,
  TexMipNormalizeNormalMapNoise = 6,
};

// Name table, ended by a row of value -1 with an empty name.
const EnumName *GetEnumNames(TexMipmapFilter);

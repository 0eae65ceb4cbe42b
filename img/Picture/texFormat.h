#pragma once
#include "essentials/Containers/enumNames.h"

// Pixel formats of texture files.
enum TexFormat
{
  TexFormDefault = 0,
  TexFormARGB1555 = 1,
  TexFormARGB4444 = 2,
  TexFormARGB8888 = 3,
  TexFormAI88 = 4,
  TexFormDXT1 = 5,
  TexFormDXT2 = 6,
  TexFormDXT3 = 7,
  TexFormDXT4 = 8,
  TexFormDXT5 = 9,
  TexFormP8 = 10,
};

// Where a written channel comes from.
enum TexSwizzle
{
  TSAlpha = 0,
  TSRed = 1,
  TSGreen = 2,
  TSBlue = 3,
  TSInvAlpha = 4,
  TSInvRed = 5,
  TSInvGreen = 6,
  TSInvBlue = 7,
  TSOne = 8,
};

// Name tables, ended by a row of value -1 with an empty name.
const EnumName *GetEnumNames(TexFormat);
const EnumName *GetEnumNames(TexSwizzle);

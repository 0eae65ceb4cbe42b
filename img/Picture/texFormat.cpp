/*
 * Pairs the texture format and swizzle values with their text names. The unnamed argument only
 * picks the overload by its type; its value is ignored. The tables are function-local statics, so
 * the returned pointers stay valid after the call.
 */
#include "img/Picture/texFormat.h"

const EnumName *GetEnumNames(TexFormat)
{
  static const EnumName names[] = {
    {TexFormDefault, "Default"}, {TexFormARGB1555, "ARGB1555"}, {TexFormARGB4444, "ARGB4444"},
    {TexFormARGB8888, "ARGB8888"}, {TexFormAI88, "AI88"}, {TexFormDXT1, "DXT1"},
    {TexFormDXT2, "DXT2"}, {TexFormDXT3, "DXT3"}, {TexFormDXT4, "DXT4"},
    {TexFormDXT5, "DXT5"}, {TexFormP8, "P8"}, {-1, ""},
  };
  return names;
}

const EnumName *GetEnumNames(TexSwizzle)
{
  static const EnumName names[] = {
    {TSAlpha, "A"}, {TSRed, "R"}, {TSGreen, "G"}, {TSBlue, "B"}, {TSInvAlpha, "1-A"},
    {TSInvRed, "1-R"}, {TSInvGreen, "1-G"}, {TSInvBlue, "1-B"}, {TSOne, "1"}, {-1, ""},
  };
  return names;
}

// Built before main, like the other static tables.
static const bool TablesReady = (GetEnumNames(TexFormDefault), GetEnumNames(TSAlpha), true);

/*
 * Pairs each display mode with its list text in a static table, so the returned pointer stays
 * valid and a reader stops at the -1 row.
 */
#include "img/viewer/channelDisplayMode.h"

const EnumName *GetEnumNames(ChannelDisplayMode)
{
  static const EnumName names[] = {
    {ChannelNone, "None"},
    {ChannelRGB, "RGB"},
    {ChannelRGBA, "RGBA"},
    {ChannelRGBCompressed, "RGB - DR Compressed"},
    {ChannelAlpha, "Alpha"},
    {ChannelRed, "Channel R"},
    {ChannelGreen, "Channel G"},
    {ChannelBlue, "Channel B"},
    {ChannelDXTSectors, "DXT Sectors"},
    {ChannelDifference, "RGB Difference"},
    {-1, ""},
  };
  return names;
}

#pragma once
#include "essentials/Containers/enumNames.h"

// What a view pane shows of each pixel. The values are the item data of the
// view bar's mode lists.
enum ChannelDisplayMode
{
  ChannelNone = 0,          // no pane (right pane only)
  ChannelRGB = 1,           // the colour, alpha ignored
  ChannelRGBA = 2,          // the colour blended over grey 128 by its alpha
  ChannelRGBCompressed = 3, // the colour as stored, without the max-colour expansion
  ChannelAlpha = 4,         // alpha as grey
  ChannelRed = 5,           // red as grey
  ChannelGreen = 6,         // green as grey
  ChannelBlue = 7,          // blue as grey
  ChannelDXTSectors = 8,    // RGB, the top-left pixel of every 4 x 4 block lightened
  ChannelDifference = 9,    // (this - the left pane) * 4 + 128 (right pane only)
};

// The list texts ("None", "RGB", ...), ended by a row of value -1.
const EnumName *GetEnumNames(ChannelDisplayMode);

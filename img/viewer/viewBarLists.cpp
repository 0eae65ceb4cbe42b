/*
 * Fills the mode and format lists from two fixed tables and turns selections and source formats
 * back into values. Each item carries its enum value as data, so reading a selection does not
 * depend on its position.
 */
#include "img/viewer/viewBarLists.h"
#include "essentials/Containers/enumNames.h"
#include "img/Picture/texFormat.h"
#include "img/viewer/channelDisplayMode.h"

namespace
{
// The order of the lists (not the order of the values).
constexpr ChannelDisplayMode ModeOrder[] = {ChannelRGBA,          ChannelRGB,   ChannelAlpha,
                                            ChannelRGBCompressed, ChannelRed,   ChannelGreen,
                                            ChannelBlue,          ChannelDXTSectors};
// ARGB8888 must stay first: index 0 is the fallback of SourceFormatListIndex, and through it of
// ListedFormat.
constexpr TexFormat FormatOrder[] = {TexFormARGB8888, TexFormDXT1,     TexFormDXT3, TexFormDXT5,
                                     TexFormARGB1555, TexFormARGB4444, TexFormAI88};

ViewBarItem ModeItem(ChannelDisplayMode mode)
{
  return {FindEnumName(GetEnumNames(mode), mode).Data(), mode};
}
} // namespace

std::vector<ViewBarItem> ModeListItems(bool rightPane)
{
  std::vector<ViewBarItem> items;
  // None shifts the right list by one: RGBA is at index 0 on the left but 1 on the right.
  if (rightPane) items.push_back(ModeItem(ChannelNone));
  for (ChannelDisplayMode mode : ModeOrder) items.push_back(ModeItem(mode));
  if (rightPane) items.push_back(ModeItem(ChannelDifference));
  return items;
}

std::vector<ViewBarItem> FormatListItems()
{
  std::vector<ViewBarItem> items;
  for (TexFormat format : FormatOrder)
    items.push_back({FindEnumName(GetEnumNames(format), format).Data(), format});
  return items;
}

int SourceFormatListIndex(int texFormat)
{
  // DXT5 gives 3; an unlisted format gives 0, just as ARGB8888 does.
  for (int i = 0; i < static_cast<int>(std::size(FormatOrder)); ++i)
    if (FormatOrder[i] == texFormat) return i;
  return 0;
}

int ListedFormat(int texFormat) { return FormatOrder[SourceFormatListIndex(texFormat)]; }

int SelectedMode(int data) { return data < 0 ? ChannelNone : data; }

int SelectedFormat(int data) { return data < 0 ? TexFormARGB8888 : data; }

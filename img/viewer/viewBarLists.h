#pragma once
#include <string>
#include <vector>

// The view bar's four lists: the display modes of the two panes and their
// simulated pixel formats, as (text, item data).
struct ViewBarItem
{
  std::string text;
  int data;
};

// The view bar's controls.
enum ViewBarControlId
{
  IdLeftModeList = 1001,
  IdRightModeList = 1002,
  IdLeftFormatList = 1003,
  IdRightFormatList = 1004,
};

// RGBA, RGB, Alpha, ...; the right list begins with None and ends with the
// difference mode. The first item is the one selected after filling.
std::vector<ViewBarItem> ModeListItems(bool rightPane);
// ARGB8888, DXT1, DXT3, DXT5, ARGB1555, ARGB4444, AI88 with their TexFormat
// values; the first is selected after filling.
std::vector<ViewBarItem> FormatListItems();

// The index of the format list item that shows a texture's source format,
// or 0 (ARGB8888) when the list does not offer it.
int SourceFormatListIndex(int texFormat);
// The TexFormat of that item: the source format, or ARGB8888.
int ListedFormat(int texFormat);

// What a selection change hands to the view: the selected item's data (-1
// when nothing is selected); a mode falls back to None, a format to ARGB8888.
int SelectedMode(int data);
int SelectedFormat(int data);
// The right format list is usable only while the right pane is shown.
inline bool RightFormatEnabled(int rightMode) { return rightMode > 0; }

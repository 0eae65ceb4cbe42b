/*
 * Builds the frame's short texts from plain values, without touching any window or document state.
 * The numeric lines go through one bounded formatter, while the title is joined as strings, so its
 * length has no limit.
 */
#include "img/viewer/frameTexts.h"
#include <cstdio>

namespace
{
std::string Format(const char *format, auto... args)
{
  char buffer[256];
  // Text beyond 255 characters is cut off, since snprintf keeps the last byte for the terminator.
  snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}
} // namespace

std::string ColorLineText(const char *label, int r, int g, int b, bool rgb01)
{
  if (r < 0) return Format("%s: -", label);
  if (rgb01) return Format("%s: %0.3f,%0.3f,%0.3f", label, r / 255.0, g / 255.0, b / 255.0);
  return Format("%s: %d,%d,%d", label, r, g, b);
}

std::string PixelLineText(int x, int y, int r, int g, int b, int a, bool rgb01)
{
  // A negative y is not tested, so it would be printed.
  if (x < 0 || r < 0 || a < 0) return std::string();
  std::string position = Format("%d,%d", x, y);
  if (rgb01)
    return Format("%s: %0.3f,%0.3f,%0.3f  %0.3f", position.c_str(), r / 255.0, g / 255.0, b / 255.0, a / 255.0);
  return Format("%s: %d,%d,%d  %d", position.c_str(), r, g, b, a);
}

std::string FrameTitleText(const std::string &documentTitle, bool modified, const std::string &programTitle)
{
  return documentTitle + (modified ? "*" : "") + " - " + programTitle;
}

std::string SizePaneText(int layerWidth, int layerHeight, int fullWidth, int fullHeight)
{
  return Format("%dx%d of %dx%d", layerWidth, layerHeight, fullWidth, fullHeight);
}

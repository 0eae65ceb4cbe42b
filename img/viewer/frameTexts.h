#pragma once
#include <string>

// The texts of the main frame's title, info bar and size pane.

// "Label: r,g,b", or with colours as 0-1 each value over 255 with three
// decimals ("Avg: 0.502,0.251,0.000"); "Label: -" (no colour) when r is
// negative.
std::string ColorLineText(const char *label, int r, int g, int b, bool rgb01);
// "x,y: r,g,b  a" (two blanks before alpha), or 0-1 values; empty (the line
// cleared) when x, r or a is negative.
std::string PixelLineText(int x, int y, int r, int g, int b, int a, bool rgb01);
// "lw x lh of fw x fh" as "%dx%d of %dx%d".
std::string SizePaneText(int layerWidth, int layerHeight, int fullWidth, int fullHeight);

// The main window's title: "document - program", with a "*" after the
// document's title while it has changes that are not saved.
std::string FrameTitleText(const std::string &documentTitle, bool modified, const std::string &programTitle);

// The labels of the two colour lines.
constexpr const char *AverageLabel = "Avg";
constexpr const char *MaximumLabel = "Max";

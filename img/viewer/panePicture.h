#pragma once
#include "img/Picture/texFormat.h"

class Picture;

// The pane picture becomes a copy of the layer picture as it would look stored
// in format: unchanged when format is the layer's own, only relabelled for
// ARGB8888 (a DXT layer is already decoded to 32-bit pixels), otherwise passed
// through the PAA writer and read back, with that format's losses.
void PrepareDisplayPicture(Picture &pane, TexFormat format, const Picture &layer);

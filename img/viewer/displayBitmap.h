#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "essentials/Containers/unclearedStorage.h"

class Picture;

// A pane's picture as shown: top-down rows of 32-bit pixels, blue in the low
// byte, then green and red; the top byte is always 0xFF. Built once per
// change of layer, mode or format; painting only stretches it.
struct DisplayBitmap
{
  int width = 0;
  int height = 0;
  // Every pixel is written when it is built.
  UnclearedVector<uint32_t> bits;

  bool Empty() const { return bits.empty(); }
  void Clear();
  uint32_t At(int x, int y) const { return bits[static_cast<size_t>(y) * width + x]; }
};

// The top-left pixel of a 4 x 4 block in the DXT sector mode: each channel
// gains 16 with its lowest bit dropped, saturating at 255.
uint32_t LightenSectorCorner(uint32_t p);

// Fills bitmap with picture's pixels as the display mode shows them; other is
// the picture compared in the difference mode (the left pane's). Mode 0
// empties the bitmap and answers true. A picture without pixels, memory
// short, or stop (when given) set while it works, leaves the bitmap empty and
// answers false.
bool BuildDisplayBitmap(DisplayBitmap &bitmap, const Picture &picture, const Picture &other, int mode,
                        const std::atomic<bool> *stop = nullptr);

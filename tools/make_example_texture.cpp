// Writes the example texture of examples/: a 64x64 32-bit TGA with colour
// gradients, a checker in alpha and a soft round cut-out, so that every
// channel has something to show.
#include "img/Picture/tga.h"
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
  const char *out = argc > 1 ? argv[1] : "examples/sample.tga";
  const int size = 64;
  std::vector<uint32_t> pixels(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
    {
      int r = x * 255 / (size - 1);
      int g = y * 255 / (size - 1);
      int b = ((x / 8 + y / 8) & 1) ? 200 : 40;
      double dx = x - 31.5, dy = y - 31.5;
      double d = std::sqrt(dx * dx + dy * dy);
      int a = d < 24 ? 255 : d > 30 ? 0 : static_cast<int>((30 - d) / 6 * 255);
      pixels[y * size + x] = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
  if (WriteTga(out, size, size, pixels.data()) != 0)
  {
    fprintf(stderr, "Cannot write %s\n", out);
    return 1;
  }
  return 0;
}

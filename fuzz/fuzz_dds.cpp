// Feeds arbitrary bytes to the DDS reader through a file.
#include "img/Picture/picture.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const std::string path = "/tmp/morwick-fuzz-dds-" + std::to_string(getpid()) + ".dds";
  // The first byte picks the level, the rest is the file.
  int level = size > 0 ? data[0] % 4 : 0;
  if (size > 0)
  {
    ++data;
    --size;
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  Picture pic;
  if (pic.Load(path.c_str(), level) == 0 && pic.HasPixels())
  {
    // Touch every pixel so that the sanitizers see uninitialised or short buffers.
    uint32_t sum = 0;
    for (int i = 0; i < pic.Width() * pic.Height(); ++i) sum += pic.Pixels()[i];
    volatile uint32_t sink = sum;
    (void)sink;
  }
  return 0;
}

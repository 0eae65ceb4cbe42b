// Feeds arbitrary bytes to the TGA reader through a file.
#include "img/Picture/picture.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const std::string path = "/tmp/morwick-fuzz-tga-" + std::to_string(getpid()) + ".tga";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  Picture pic;
  if (pic.Load(path.c_str(), 0) == 0 && pic.HasPixels())
  {
    // Touch every pixel so that reads of uninitialised memory are caught.
    uint32_t sum = 0;
    for (int i = 0; i < pic.Width() * pic.Height(); ++i) sum += pic.Pixels()[i];
    if (sum == 0x12345678u) fputc(0, stderr);
  }
  return 0;
}

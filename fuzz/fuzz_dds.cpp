// Feeds arbitrary bytes to the DDS reader through a file; the first byte
// picks the level, the rest is the file.
#include "fuzz/fuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) return 0;
  FuzzPictureFile(data + 1, size - 1, ".dds", data[0] % 4);
  return 0;
}

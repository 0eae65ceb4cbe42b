// Feeds arbitrary bytes to the JPG reader through a file.
#include "fuzz/fuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzPictureFile(data, size, ".jpg");
  return 0;
}

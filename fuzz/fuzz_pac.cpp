// Feeds arbitrary bytes to the PAC reader from memory, at the first levels.
#include "fuzz/fuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzPaaStream(data, size, false);
  return 0;
}

// Feeds arbitrary bytes to the PAA reader from memory, at the first levels.
#include <cstdint>
#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > (1u << 24)) return 0;
  for (int level = 0; level < 3; ++level)
  {
    QIStrStream in(data, static_cast<int>(size));
    Picture pic;
    int result = pic.LoadPaaStream(in, level, true);
    if (result == 0)
    {
      // Touch every pixel and index so the sanitizers see what was written.
      volatile uint32_t sum = 0;
      size_t n = static_cast<size_t>(pic.Width()) * static_cast<size_t>(pic.Height());
      for (size_t i = 0; pic.HasPixels() && i < n; ++i) sum = sum + pic.Pixels()[i];
      for (size_t i = 0; pic.HasIndices() && i < n; ++i) sum = sum + pic.Indices()[i];
      pic.ExpandToArgb();
    }
    if (result != 0) break;
  }
  return 0;
}

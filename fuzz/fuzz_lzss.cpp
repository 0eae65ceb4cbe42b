// Feeds arbitrary bytes to both LZSS unpackers, and checks that packing the
// same bytes unpacks to them again.
#include "engine/QStream/lzss.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 2) return 0;
  // The first two bytes give the unpacked size asked for.
  int want = data[0] | (data[1] << 8);
  QIStrStream in(data + 2, static_cast<int>(size - 2));
  std::vector<unsigned char> out(static_cast<size_t>(want));
  LzssDecompress(out.data(), want, in);

  QIStrStream bankIn(data + 2, static_cast<int>(size - 2));
  char ring[SsRingSize];
  SsDecompress(ring, out.data(), want, bankIn);

  QOStrStream packed;
  LzssCompress(packed, data, static_cast<int>(size));
  QIStrStream again(packed.str(), packed.pcount());
  std::vector<unsigned char> back(size);
  if (!LzssDecompress(back.data(), static_cast<int>(size), again) || memcmp(back.data(), data, size) != 0) abort();
  return 0;
}

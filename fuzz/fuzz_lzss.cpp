// Feeds arbitrary bytes to both LZSS unpackers, and checks that packing the
// same bytes unpacks to them again, and gives the same bytes split among
// several workers in small chunks as packed by one worker whole.
#include "engine/QStream/lzss.h"
#include "engine/QStream/lzssEncoder.h"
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

  const int n = static_cast<int>(size);
  QOStrStream whole;
  LzssEncode(whole, data, n, 1);
  QIStrStream again(whole.str(), whole.pcount());
  std::vector<unsigned char> back(size);
  if (!LzssDecompress(back.data(), n, again) || memcmp(back.data(), data, size) != 0) abort();

  // The last two bytes give the workers (1 to 8) and the chunk size (1 to
  // the input's size), so that small inputs are split and merged too.
  const unsigned split = data[size - 2] | (data[size - 1] << 8);
  QOStrStream shared;
  LzssEncode(shared, data, n, 1 + static_cast<int>(split % 8), 1 + static_cast<int>(split / 8 % size));
  if (shared.pcount() != whole.pcount() || memcmp(shared.str(), whole.str(), static_cast<size_t>(whole.pcount())) != 0)
    abort();
  return 0;
}

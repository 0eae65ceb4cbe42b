/*
 * Compares two null-terminated texts byte by byte after folding ASCII capitals, giving -1, 0 or 1.
 */
#include "essentials/Strings/charTests.h"

int AsciiCompareNoCase(const char *a, const char *b)
{
  for (;; ++a, ++b)
  {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII.
    unsigned char ca = static_cast<unsigned char>(AsciiToLower(*a));
    unsigned char cb = static_cast<unsigned char>(AsciiToLower(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

int AsciiCompareNoCaseN(const char *a, const char *b, unsigned long n)
{
  for (; n > 0; --n, ++a, ++b)
  {
    unsigned char ca = static_cast<unsigned char>(AsciiToLower(*a));
    unsigned char cb = static_cast<unsigned char>(AsciiToLower(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Equal and zero means both texts end here; reading on would pass their terminators.
    if (!ca) return 0;
  }
  return 0;
}

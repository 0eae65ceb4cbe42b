#pragma once

// True when n has one bit set; 0 and negative values also pass, as the
// JPEG side check has always let them (the size check refuses them later).
inline bool IsPowerOfTwo(int n)
{
  if (n <= 0) return true;
  return (n & (n - 1)) == 0;
}

// The smallest power of two not below n; 1 for n up to 1. Sides above 2^30
// cannot be held by a picture, so larger values answer 2^30.
inline int RoundUpToPowerOfTwo(int n)
{
  if (n <= 1) return 1;
  if (n > (1 << 30)) return 1 << 30;
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

#include "engine/QStream/lzssMatchTrees.h"
#include <algorithm>
#include <cstring>

LzssMatchTrees::LzssMatchTrees(const unsigned char *in, int size)
{
  memset(_ring, ' ', FirstWrite);
  // The bytes past the blanks start as zeros; short inputs leave keys that
  // read them.
  memset(_ring + FirstWrite, 0, sizeof _ring - FirstWrite);
  memcpy(_ring + FirstWrite, in, static_cast<size_t>(std::min(size, MaxMatch)));
  for (int i = 0; i < RingSize + 1 + 256; ++i) _right[i] = NoNode;
  for (int i = 0; i <= RingSize; ++i) _left[i] = _parent[i] = NoNode;
}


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
  for (uint32_t &children : _children) children = NoChildren;
  for (uint16_t &parent : _parent) parent = NoNode;
}


#include "engine/QStream/lzssMatchTrees.h"
#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
inline uint64_t Load64(const unsigned char *p)
{
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Which of two different words read from memory holds the greater bytes in
// the first place they differ.
inline bool Greater(uint64_t a, uint64_t b)
{
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(a) > __builtin_bswap64(b);
  else return a > b;
}

// The first of the bytes where two different words read from memory differ.
inline int FirstDifference(uint64_t a, uint64_t b)
{
  if constexpr (std::endian::native == std::endian::little) return __builtin_ctzll(a ^ b) / 8;
  else return __builtin_clzll(a ^ b) / 8;
}
} // namespace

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

LzssMatchTrees::Match LzssMatchTrees::Insert(int r)
{
  const unsigned char *key = &_ring[r];
  const uint64_t head = Load64(key + 1), middle = Load64(key + 9);
  int greater = 1;
  int p = RingSize + 1 + key[0];
  _right[r] = _left[r] = NoNode;
  Match best{0, 0};
  for (;;)
  {
    uint16_t *child = greater ? _right : _left;
    if (child[p] == NoNode)
    {
      child[p] = static_cast<uint16_t>(r);
      _parent[r] = static_cast<uint16_t>(p);
      return best;
    }
    p = child[p];
    const unsigned char *node = &_ring[p];
    int i;
    if (const uint64_t h = Load64(node + 1); h != head)
    {
      i = 1 + FirstDifference(head, h);
      greater = Greater(head, h);
    }
    else if (const uint64_t m = Load64(node + 9); m != middle)
    {
      i = 9 + FirstDifference(middle, m);
      greater = Greater(middle, m);
    }
    else if (key[17] != node[17])
    {
      i = MaxMatch - 1;
      greater = key[17] > node[17];
    }
    else
      i = MaxMatch;
    if (i > best.length)
    {
      best = {static_cast<uint16_t>(p), static_cast<uint16_t>(i)};
      if (i == MaxMatch) break;
    }
  }
  // r takes the place of p, which holds the same key.
  _parent[r] = _parent[p];
  _left[r] = _left[p];
  _right[r] = _right[p];
  _parent[_left[p]] = static_cast<uint16_t>(r);
  _parent[_right[p]] = static_cast<uint16_t>(r);
  if (_right[_parent[p]] == p)
    _right[_parent[p]] = static_cast<uint16_t>(r);
  else
    _left[_parent[p]] = static_cast<uint16_t>(r);
  _parent[p] = NoNode;
  return best;
}

void LzssMatchTrees::Delete(int p)
{
  if (_parent[p] == NoNode) return;
  int q;
  if (_right[p] == NoNode)
    q = _left[p];
  else if (_left[p] == NoNode)
    q = _right[p];
  else
  {
    q = _left[p];
    if (_right[q] != NoNode)
    {
      do q = _right[q];
      while (_right[q] != NoNode);
      _right[_parent[q]] = _left[q];
      _parent[_left[q]] = _parent[q];
      _left[q] = _left[p];
      _parent[_left[p]] = static_cast<uint16_t>(q);
    }
    _right[q] = _right[p];
    _parent[_right[p]] = static_cast<uint16_t>(q);
  }
  _parent[q] = _parent[p];
  if (_right[_parent[p]] == p)
    _right[_parent[p]] = static_cast<uint16_t>(q);
  else
    _left[_parent[p]] = static_cast<uint16_t>(q);
  _parent[p] = NoNode;
}

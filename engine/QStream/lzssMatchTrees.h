#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// The packer's window and its 256 binary search trees over window positions,
// one per first byte of an 18-byte key. The insert, delete and tie rules
// decide which of equal matches is written, so they are kept exactly. Nodes
// of different first bytes never meet, so one set of trees may hold any
// subset of the first bytes: the others' inserts and deletes are left out.
class LzssMatchTrees
{
public:
  static constexpr int RingSize = 4096;
  static constexpr int MaxMatch = 18;
  static constexpr int NoNode = RingSize;
  // Window position of the first input byte.
  static constexpr int FirstWrite = RingSize - MaxMatch;

  struct Match
  {
    uint16_t position;
    uint16_t length; // 0 when the tree was empty, else 1 to MaxMatch
  };

  // Blanks, then the first bytes of the input (up to MaxMatch) at FirstWrite,
  // zeros after them.
  LzssMatchTrees(const unsigned char *in, int size);
  // Stores input bytes from to to - 1, byte i at window position (FirstWrite
  // + i) modulo RingSize, repeated past the end for the first MaxMatch - 1.
  void Store(const unsigned char *in, int from, int to)
  {
    for (int i = from; i < to; ++i)
    {
      const int at = (FirstWrite + i) & (RingSize - 1);
      _ring[at] = in[i];
      if (at < MaxMatch - 1) _ring[at + RingSize] = in[i];
    }
  }
  // Hangs the key at window position r into the tree of its first byte and
  // answers the longest match met on the way down (the first met of equal
  // ones). A full-length match takes the older node's place.
  Match Insert(int r);
  // Removes p from its tree (nothing when it is in none); a node with two
  // children is replaced by its in-order predecessor.
  void Delete(int p);
  // (Both are inline, below, so that the packer's step loops take them in.)

private:
  static uint64_t LoadWord(const unsigned char *p);
  static bool GreaterWord(uint64_t a, uint64_t b);
  static int FirstDifferentByte(uint64_t a, uint64_t b);
  // The window plus a copy of its first MaxMatch - 1 bytes, so that a key
  // starting near the end is compared without wrapping.
  unsigned char _ring[RingSize + MaxMatch - 1];
  uint16_t _left[RingSize + 1];
  uint16_t _right[RingSize + 1 + 256]; // the last 256 are the tree roots
  uint16_t _parent[RingSize + 1];
};

inline uint64_t LzssMatchTrees::LoadWord(const unsigned char *p)
{
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Which of two different words read from memory holds the greater bytes in
// the first place they differ.
inline bool LzssMatchTrees::GreaterWord(uint64_t a, uint64_t b)
{
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(a) > __builtin_bswap64(b);
  else return a > b;
}

// The first of the bytes where two different words read from memory differ.
inline int LzssMatchTrees::FirstDifferentByte(uint64_t a, uint64_t b)
{
  if constexpr (std::endian::native == std::endian::little) return __builtin_ctzll(a ^ b) / 8;
  else return __builtin_clzll(a ^ b) / 8;
}

inline LzssMatchTrees::Match LzssMatchTrees::Insert(int r)
{
  const unsigned char *key = &_ring[r];
  const uint64_t head = LoadWord(key + 1), middle = LoadWord(key + 9);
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
    if (const uint64_t h = LoadWord(node + 1); h != head)
    {
      i = 1 + FirstDifferentByte(head, h);
      greater = GreaterWord(head, h);
    }
    else if (const uint64_t m = LoadWord(node + 9); m != middle)
    {
      i = 9 + FirstDifferentByte(middle, m);
      greater = GreaterWord(middle, m);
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

inline void LzssMatchTrees::Delete(int p)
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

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
  // The 8 bytes at p as a number whose most significant byte is the first,
  // so that numbers compare as the bytes do.
  static uint64_t LoadBigEndian(const unsigned char *p);
  // Bytes the 8-byte words at a and b have equal from the first on (8 when
  // a == b).
  static unsigned EqualLeadingBytes(uint64_t a, uint64_t b);
  // The children of node n: _child[n][0] left, _child[n][1] right. Past the
  // nodes and the no-node entry come the 256 roots, as the right children of
  // entries RingSize + 1 + first byte.
  uint16_t &Left(int n) { return _child[n][0]; }
  uint16_t &Right(int n) { return _child[n][1]; }
  // Both children in one read, the left in bits 0-15 and the right above,
  // so that the way down can read them before it knows the side.
  uint32_t Children(int n) const
  {
    uint32_t both;
    memcpy(&both, _child[n], 4);
    if constexpr (std::endian::native == std::endian::big) both = both >> 16 | both << 16;
    return both;
  }
  // The side of parent on which n hangs.
  int SideOf(int n, int parent) const { return _child[parent][1] == n; }

  // The window plus a copy of its first MaxMatch - 1 bytes, so that a key
  // starting near the end is compared without wrapping.
  unsigned char _ring[RingSize + MaxMatch - 1];
  alignas(4) uint16_t _child[RingSize + 1 + 256][2];
  uint16_t _parent[RingSize + 1];
};

inline uint64_t LzssMatchTrees::LoadBigEndian(const unsigned char *p)
{
  uint64_t v;
  memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  else return v;
}

inline unsigned LzssMatchTrees::EqualLeadingBytes(uint64_t a, uint64_t b)
{
  const uint64_t d = a ^ b;
  // d | 1 has the leading zeros of d when d is not 0, and 63 when it is.
  return static_cast<unsigned>(__builtin_clzll(d | 1) >> 3) + (d == 0);
}

// The way down compares key bytes 1 to 16 as one 128-bit number and works
// out the side, the length and the best match so far without a branch for
// each byte; the loop ends at the end of the way or a full-length match.
inline LzssMatchTrees::Match LzssMatchTrees::Insert(int r)
{
  const unsigned char *key = &_ring[r];
  const uint64_t head = LoadBigEndian(key + 1), middle = LoadBigEndian(key + 9);
  const unsigned last = key[MaxMatch - 1];
  unsigned greater = 1;
  int p = RingSize + 1 + key[0];
  Left(r) = Right(r) = NoNode;
  unsigned bestLength = 0, bestPosition = 0;
  for (;;)
  {
    const int q = static_cast<int>(Children(p) >> (16 * greater) & 0xFFFF);
    if (q == NoNode)
    {
      _child[p][greater] = static_cast<uint16_t>(r);
      _parent[r] = static_cast<uint16_t>(p);
      return {static_cast<uint16_t>(bestPosition), static_cast<uint16_t>(bestLength)};
    }
    p = q;
    const unsigned char *node = &_ring[p];
    const uint64_t h = LoadBigEndian(node + 1), m = LoadBigEndian(node + 9);
    const unsigned n = node[MaxMatch - 1];
    // Bytes 1 to 16 as one 128-bit number each; byte 17 decides when they
    // are equal (and when it is equal too the loop ends below).
    const unsigned __int128 key16 = static_cast<unsigned __int128>(head) << 64 | middle;
    const unsigned __int128 node16 = static_cast<unsigned __int128>(h) << 64 | m;
    greater = key16 == node16 ? last >= n : key16 > node16;
    const unsigned inHead = EqualLeadingBytes(head, h), inMiddle = EqualLeadingBytes(middle, m);
    // 1 + equal bytes of the head, then of the middle when all of the head
    // is equal, then byte 17 when all of the middle is equal too.
    const unsigned tail = inMiddle + ((inMiddle >> 3) & (last == n));
    const unsigned i = 1 + inHead + ((0u - (inHead >> 3)) & tail);
    const bool longer = i > bestLength;
    bestPosition = longer ? static_cast<unsigned>(p) : bestPosition;
    bestLength = longer ? i : bestLength;
    if (i == MaxMatch) break;
  }
  // r takes the place of p, which holds the same key.
  const int parent = _parent[p];
  _parent[r] = static_cast<uint16_t>(parent);
  Left(r) = Left(p);
  Right(r) = Right(p);
  _parent[Left(p)] = static_cast<uint16_t>(r);
  _parent[Right(p)] = static_cast<uint16_t>(r);
  _child[parent][SideOf(p, parent)] = static_cast<uint16_t>(r);
  _parent[p] = NoNode;
  return {static_cast<uint16_t>(bestPosition), static_cast<uint16_t>(bestLength)};
}

inline void LzssMatchTrees::Delete(int p)
{
  const int parent = _parent[p];
  if (parent == NoNode) return;
  int q;
  if (Right(p) == NoNode)
    q = Left(p);
  else if (Left(p) == NoNode)
    q = Right(p);
  else
  {
    q = Left(p);
    if (Right(q) != NoNode)
    {
      do q = Right(q);
      while (Right(q) != NoNode);
      Right(_parent[q]) = Left(q);
      _parent[Left(q)] = _parent[q];
      Left(q) = Left(p);
      _parent[Left(p)] = static_cast<uint16_t>(q);
    }
    Right(q) = Right(p);
    _parent[Right(p)] = static_cast<uint16_t>(q);
  }
  _parent[q] = static_cast<uint16_t>(parent);
  _child[parent][SideOf(p, parent)] = static_cast<uint16_t>(q);
  _parent[p] = NoNode;
}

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
  Match Insert(int r) { return Insert(r, &_ring[r]); }
  // The same, the key read from key, which holds the bytes the window holds
  // at r: reading them from the input rather than from the window bytes just
  // stored saves waiting for those stores.
  Match Insert(int r, const unsigned char *key);
  // Removes p from its tree (nothing when it is in none); a node with two
  // children is replaced by its in-order predecessor.
  void Delete(int p);
  // (Both are inline, below, so that the packer's step loops take them in.)

private:
  // The 8 bytes at p as a number whose most significant byte is the first,
  // so that numbers compare as the bytes do.
  static uint64_t LoadBigEndian(const unsigned char *p);
  // The children of node n, the left in bits 0-15 and the right above, read
  // together so that the way down can read them before it knows the side.
  // Past the nodes and the no-node entry come the 256 roots, as the right
  // children of entries RingSize + 1 + first byte. They are written as whole
  // words too, so that a read soon after a write is served from the write.
  static constexpr uint32_t NoChildren = NoNode | NoNode << 16;
  int Left(int n) const { return static_cast<int>(_children[n] & 0xFFFF); }
  int Right(int n) const { return static_cast<int>(_children[n] >> 16); }
  void SetChild(int n, unsigned side, int child)
  {
    const unsigned shift = 16 * side;
    _children[n] = (_children[n] & ~(0xFFFFu << shift)) | static_cast<uint32_t>(child) << shift;
  }
  void SetLeft(int n, int child) { SetChild(n, 0, child); }
  void SetRight(int n, int child) { SetChild(n, 1, child); }
  // The side of parent on which n hangs.
  unsigned SideOf(int n, int parent) const { return Right(parent) == n; }

  // The window plus a copy of its first MaxMatch - 1 bytes, so that a key
  // starting near the end is compared without wrapping.
  unsigned char _ring[RingSize + MaxMatch - 1];
  uint32_t _children[RingSize + 1 + 256];
  uint16_t _parent[RingSize + 1];
};

inline uint64_t LzssMatchTrees::LoadBigEndian(const unsigned char *p)
{
  uint64_t v;
  memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  else return v;
}

// The way down compares key bytes 1 to 16 as one 128-bit number, and takes
// the length from the first differing bit, without a branch for each byte;
// only keys alike in all 16 bytes look at byte 17. The loop ends at the end
// of the way or a full-length match.
inline LzssMatchTrees::Match LzssMatchTrees::Insert(int r, const unsigned char *key)
{
  const uint64_t head = LoadBigEndian(key + 1), middle = LoadBigEndian(key + 9);
  const unsigned last = key[MaxMatch - 1];
  unsigned greater = 1;
  int p = RingSize + 1 + key[0];
  _children[r] = NoChildren;
  unsigned bestLength = 0, bestPosition = 0;
  // The child on the side taken, picked from both as soon as the side is
  // known.
  int q = Right(p);
  for (;;)
  {
    if (q == NoNode)
    {
      SetChild(p, greater, r);
      _parent[r] = static_cast<uint16_t>(p);
      return {static_cast<uint16_t>(bestPosition), static_cast<uint16_t>(bestLength)};
    }
    p = q;
    const uint32_t children = _children[p];
    const int left = static_cast<int>(children & 0xFFFF), right = static_cast<int>(children >> 16);
    const unsigned char *node = &_ring[p];
    const uint64_t h = LoadBigEndian(node + 1), m = LoadBigEndian(node + 9);
    const unsigned n = node[MaxMatch - 1];
    const uint64_t inHead = head ^ h, inMiddle = middle ^ m;
    unsigned i; // key bytes equal to the node's from the first on
    if ((inHead | inMiddle) != 0)
    {
      // Bytes 1 to 16 as one 128-bit number each.
      const unsigned __int128 key16 = static_cast<unsigned __int128>(head) << 64 | middle;
      const unsigned __int128 node16 = static_cast<unsigned __int128>(h) << 64 | m;
      greater = key16 > node16;
      q = key16 > node16 ? right : left;
      const uint64_t differing = inHead ? inHead : inMiddle;
      i = (inHead ? 1 : 9) + static_cast<unsigned>(__builtin_clzll(differing) >> 3);
    }
    else if (last != n)
    {
      greater = last > n;
      q = last > n ? right : left;
      i = MaxMatch - 1;
    }
    else
    {
      bestPosition = static_cast<unsigned>(p);
      bestLength = MaxMatch;
      break;
    }
    const bool longer = i > bestLength;
    bestPosition = longer ? static_cast<unsigned>(p) : bestPosition;
    bestLength = longer ? i : bestLength;
  }
  // r takes the place of p, which holds the same key.
  const int parent = _parent[p];
  _parent[r] = static_cast<uint16_t>(parent);
  _children[r] = _children[p];
  _parent[Left(p)] = static_cast<uint16_t>(r);
  _parent[Right(p)] = static_cast<uint16_t>(r);
  SetChild(parent, SideOf(p, parent), r);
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
      SetRight(_parent[q], Left(q));
      _parent[Left(q)] = _parent[q];
      SetLeft(q, Left(p));
      _parent[Left(p)] = static_cast<uint16_t>(q);
    }
    SetRight(q, Right(p));
    _parent[Right(p)] = static_cast<uint16_t>(q);
  }
  _parent[q] = static_cast<uint16_t>(parent);
  SetChild(parent, SideOf(p, parent), q);
  _parent[p] = NoNode;
}

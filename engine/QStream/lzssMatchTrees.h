#pragma once
#include <cstdint>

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
  // Stores input byte i at its window position (FirstWrite + i) modulo
  // RingSize, repeated past the end for the first MaxMatch - 1 positions.
  void Store(const unsigned char *in, int from, int to)
  {
    for (int i = from; i < to; ++i)
    {
      const int at = (FirstWrite + i) & (RingSize - 1);
      _ring[at] = in[i];
      if (at < MaxMatch - 1) _ring[at + RingSize] = in[i];
    }
  }
  unsigned char FirstByte(int p) const { return _ring[p]; }
  // Hangs the key at window position r into the tree of its first byte and
  // answers the longest match met on the way down (the first met of equal
  // ones). A full-length match takes the older node's place.
  Match Insert(int r);
  // Removes p from its tree (nothing when it is in none); a node with two
  // children is replaced by its in-order predecessor.
  void Delete(int p);

private:
  // The window plus a copy of its first MaxMatch - 1 bytes, so that a key
  // starting near the end is compared without wrapping.
  unsigned char _ring[RingSize + MaxMatch - 1];
  uint16_t _left[RingSize + 1];
  uint16_t _right[RingSize + 1 + 256]; // the last 256 are the tree roots
  uint16_t _parent[RingSize + 1];
};

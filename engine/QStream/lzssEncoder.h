#pragma once
#include <cstdint>
#include "engine/QStream/qstream.h"

// The LZSS packer: a 4096-byte window searched through 256 binary trees (one
// per first byte of an 18-byte key). Its insert, delete and tie rules decide
// which of equal matches is written, so they are kept exactly: the same
// input always gives the same bytes. All state lives in the object.
class LzssEncoder
{
public:
  static constexpr int RingSize = 4096;
  static constexpr int MaxMatch = 18;
  static constexpr int MinMatch = 3; // shortest match written as a pair
  static constexpr int NoNode = RingSize;

  // Writes the packed form of size bytes followed by the signed checksum;
  // nothing at all for size <= 0.
  void Compress(QOStream &out, const void *data, int size);

private:
  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);

  // The window plus a copy of its first MaxMatch - 1 bytes, so that a key
  // starting near the end is compared without wrapping.
  unsigned char _ring[RingSize + MaxMatch - 1];
  uint16_t _left[RingSize + 1];
  uint16_t _right[RingSize + 1 + 256]; // the last 256 are the tree roots
  uint16_t _parent[RingSize + 1];
  int _matchPosition = 0;
  int _matchLength = 0;
};

#include "engine/QStream/lzssEncoder.h"
#include <bit>
#include <cstring>

namespace
{
// Collects the packed bytes and hands them to the stream in large writes.
class PackedOutput
{
  QOStream &_out;
  int _used = 0;
  char _buf[8192];

public:
  explicit PackedOutput(QOStream &out) : _out(out) {}
  PackedOutput(const PackedOutput &) = delete;
  PackedOutput &operator=(const PackedOutput &) = delete;
  ~PackedOutput() { Flush(); }
  void Append(const unsigned char *data, int size)
  {
    if (_used + size > static_cast<int>(sizeof _buf)) Flush();
    memcpy(_buf + _used, data, static_cast<size_t>(size));
    _used += size;
  }
  void Flush()
  {
    if (_used > 0) _out.Write(_buf, _used);
    _used = 0;
  }
};
// How many leading bytes two keys share (1 to MaxMatch): their first bytes
// are equal, bytes 1 to 17 are compared eight at a time.
inline int MatchingBytes(const unsigned char *a, const unsigned char *b)
{
  for (int i = 1; i < 17; i += 8)
  {
    uint64_t x, y;
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y)
    {
      if constexpr (std::endian::native == std::endian::little)
        return i + __builtin_ctzll(x ^ y) / 8;
      else
        return i + __builtin_clzll(x ^ y) / 8;
    }
  }
  return a[17] == b[17] ? LzssEncoder::MaxMatch : 17;
}
} // namespace

void LzssEncoder::InitTree()
{
  for (int i = RingSize + 1; i <= RingSize + 256; ++i) _right[i] = NoNode;
  for (int i = 0; i < RingSize; ++i) _parent[i] = NoNode;
  // Not read before being set; cleared so that no call depends on the last.
  for (int i = 0; i <= RingSize; ++i) _left[i] = _right[i] = NoNode;
  _parent[RingSize] = NoNode;
}

// Hangs position r into the tree of its first byte and leaves the longest
// match met on the way down in _matchPosition/_matchLength (the first one
// met among equal lengths). A full-length match replaces the older node.
void LzssEncoder::InsertNode(int r)
{
  const unsigned char *key = &_ring[r];
  int cmp = 1;
  int p = RingSize + 1 + key[0];
  _right[r] = _left[r] = NoNode;
  _matchLength = 0;
  for (;;)
  {
    if (cmp >= 0)
    {
      if (_right[p] == NoNode)
      {
        _right[p] = static_cast<uint16_t>(r);
        _parent[r] = static_cast<uint16_t>(p);
        return;
      }
      p = _right[p];
    }
    else
    {
      if (_left[p] == NoNode)
      {
        _left[p] = static_cast<uint16_t>(r);
        _parent[r] = static_cast<uint16_t>(p);
        return;
      }
      p = _left[p];
    }
    int i = MatchingBytes(key, &_ring[p]);
    cmp = i < MaxMatch ? key[i] - _ring[p + i] : 0;
    if (i > _matchLength)
    {
      _matchPosition = p;
      _matchLength = i;
      if (i >= MaxMatch) break;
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
}

// Removes p from its tree; a node with two children is replaced by its
// in-order predecessor.
void LzssEncoder::DeleteNode(int p)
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

void LzssEncoder::Compress(QOStream &outStream, const void *data, int size)
{
  if (size <= 0) return;
  const unsigned char *in = static_cast<const unsigned char *>(data);
  const unsigned char *inEnd = in + size;
  PackedOutput out(outStream);
  uint32_t sum = 0;
  auto addToSum = [&sum](unsigned char c) { sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))); };

  InitTree();
  int s = 0;
  int r = RingSize - MaxMatch;
  memset(_ring, ' ', static_cast<size_t>(r));
  // The bytes past the blanks start as zeros on every call.
  memset(_ring + r, 0, sizeof _ring - static_cast<size_t>(r));

  int len = 0;
  while (len < MaxMatch && in < inEnd)
  {
    _ring[r + len] = *in;
    addToSum(*in++);
    ++len;
  }
  for (int i = 1; i <= MaxMatch; ++i) InsertNode(r - i);
  InsertNode(r);

  unsigned char group[1 + 8 * 2];
  int groupUsed = 1;
  unsigned mask = 1;
  group[0] = 0;
  do
  {
    if (_matchLength > len) _matchLength = len;
    if (_matchLength < MinMatch)
    {
      _matchLength = 1;
      group[0] |= static_cast<unsigned char>(mask);
      group[groupUsed++] = _ring[r];
    }
    else
    {
      unsigned distance = static_cast<unsigned>(r - _matchPosition) & (RingSize - 1);
      group[groupUsed++] = static_cast<unsigned char>(distance & 0xFF);
      group[groupUsed++] = static_cast<unsigned char>(((distance >> 4) & 0xF0) | static_cast<unsigned>(_matchLength - MinMatch));
    }
    mask <<= 1;
    if (mask == 0x100)
    {
      out.Append(group, groupUsed);
      group[0] = 0;
      groupUsed = 1;
      mask = 1;
    }
    const int lastMatchLength = _matchLength;
    int i = 0;
    for (; i < lastMatchLength && in < inEnd; ++i)
    {
      unsigned char c = *in++;
      DeleteNode(s);
      _ring[s] = c;
      if (s < MaxMatch - 1) _ring[s + RingSize] = c;
      s = (s + 1) & (RingSize - 1);
      r = (r + 1) & (RingSize - 1);
      InsertNode(r);
      addToSum(c);
    }
    for (; i < lastMatchLength; ++i)
    {
      DeleteNode(s);
      s = (s + 1) & (RingSize - 1);
      r = (r + 1) & (RingSize - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);

  if (groupUsed > 1) out.Append(group, groupUsed);
  unsigned char tail[4] = {static_cast<unsigned char>(sum), static_cast<unsigned char>(sum >> 8),
                           static_cast<unsigned char>(sum >> 16), static_cast<unsigned char>(sum >> 24)};
  out.Append(tail, 4);
}

#include "engine/QStream/lzssDecoder.h"
#include <cstring>

namespace
{
// Reads the stream ahead in chunks (the packed size is not known up front)
// and puts the stream back after the last byte taken when done, so the
// caller sees the same position as with byte-by-byte reads.
class ReadAhead
{
  QIStream &_in;
  int _pos = 0;
  int _end = 0;
  unsigned char _buf[16384];

  int Refill()
  {
    _pos = _end = 0;
    if (_in.fail() || _in.eof()) return -1;
    int want = _in.rest();
    if (want <= 0)
    {
      // Size unknown or nothing left: let the stream answer (and set eof).
      int c = _in.Get();
      return c < 0 || _in.fail() || _in.eof() ? -1 : c;
    }
    if (want > static_cast<int>(sizeof _buf)) want = static_cast<int>(sizeof _buf);
    int n = _in.Read(_buf, want);
    if (n <= 0) return -1;
    _end = n;
    return _buf[_pos++];
  }

public:
  explicit ReadAhead(QIStream &in) : _in(in) {}
  ReadAhead(const ReadAhead &) = delete;
  ReadAhead &operator=(const ReadAhead &) = delete;
  ~ReadAhead()
  {
    if (_pos < _end) _in.SeekG(static_cast<unsigned>(_in.TellG() - (_end - _pos)));
  }

  // The next byte 0..255, or -1 when the stream failed or ended.
  int Get() { return _pos < _end ? _buf[_pos++] : Refill(); }
};
} // namespace

LzssStatus LzssDecoder::Decode(void *outData, int size, QIStream &in, bool unsignedSum)
{
  unsigned char *ring = _ring;
  memset(ring, ' ', FirstWrite);
  // The rest of the window is never written by the packer's blank fill;
  // it starts as zeros so that every decoding sees the same window.
  memset(ring + FirstWrite, 0, RingSize - FirstWrite);

  unsigned char *out = static_cast<unsigned char *>(outData);
  // Bytes are summed as unsigned values; for a signed sum each byte is
  // summed as c ^ 0x80 (its signed value plus 128) and the 128s are taken
  // off at the end.
  const int signFlip = unsignedSum ? 0 : 0x80;
  const uint32_t count = static_cast<uint32_t>(size);
  uint32_t sum = 0;
  unsigned r = FirstWrite;
  unsigned flags = 0; // flag bits of the group, with 0xFF00 above as a counter
  ReadAhead src(in);

  while (size > 0)
  {
    flags >>= 1;
    if ((flags & 0x100) == 0)
    {
      int c = src.Get();
      if (c < 0) return LzssStatus::FlagReadFailed;
      flags = static_cast<unsigned>(c) | 0xFF00;
    }
    if (flags & 1)
    {
      int c = src.Get();
      if (c < 0) return LzssStatus::LiteralReadFailed;
      *out++ = static_cast<unsigned char>(c);
      ring[r] = static_cast<unsigned char>(c);
      r = (r + 1) & (RingSize - 1);
      sum += static_cast<uint32_t>(c ^ signFlip);
      --size;
    }
    else
    {
      int b1 = src.Get();
      int b2 = b1 < 0 ? -1 : src.Get();
      if (b2 < 0) return LzssStatus::PairReadFailed;
      unsigned distance = static_cast<unsigned>(b1) | ((static_cast<unsigned>(b2) & 0xF0) << 4);
      int length = (b2 & 0x0F) + 3;
      if (length > size) return LzssStatus::PairTooLong;
      unsigned from = r - distance;
      for (int k = 0; k < length; ++k)
      {
        unsigned char c = ring[from & (RingSize - 1)];
        ++from;
        *out++ = c;
        ring[r] = c;
        r = (r + 1) & (RingSize - 1);
        sum += static_cast<uint32_t>(c ^ signFlip);
      }
      size -= length;
    }
  }
  if (!unsignedSum) sum -= count * 0x80u;

  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
  {
    int c = src.Get();
    if (c < 0) return LzssStatus::ChecksumReadFailed;
    stored |= static_cast<uint32_t>(c) << (8 * i);
  }
  return stored == sum ? LzssStatus::Ok : LzssStatus::ChecksumMismatch;
}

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
  // Bytes that can be taken straight from the buffer.
  int Buffered() const { return _end - _pos; }
  const unsigned char *Peek() const { return _buf + _pos; }
  void Skip(int n) { _pos += n; }
};

// The window before anything was output: blanks at 0..4077, zeros behind
// them. offset < 0 counts back from the first output byte.
inline unsigned char InitialWindow(int offset)
{
  return LzssDecoder::FirstWrite + offset >= 0 ? ' ' : 0;
}


// Copies the pair b1 b2 to out + pos (the caller checked that it fits).
inline void CopyPair(unsigned char *out, int pos, int b1, int b2)
{
  int distance = b1 | ((b2 & 0xF0) << 4);
  if (distance == 0) distance = LzssDecoder::RingSize;
  const int length = (b2 & 0x0F) + 3;
  unsigned char *dst = out + pos;
  if (pos >= distance)
  {
    const unsigned char *from = dst - distance;
    if (distance >= length)
      memcpy(dst, from, static_cast<size_t>(length));
    else // the copy runs into the bytes it produces
      for (int k = 0; k < length; ++k) dst[k] = from[k];
  }
  else
    for (int k = 0; k < length; ++k)
    {
      int from = pos + k - distance;
      dst[k] = from >= 0 ? out[from] : InitialWindow(from);
    }
}
} // namespace

uint32_t LzssChecksum(const unsigned char *data, int size, bool unsignedSum)
{
  uint32_t sum = 0;
  if (unsignedSum)
    for (int i = 0; i < size; ++i) sum += data[i];
  else
    for (int i = 0; i < size; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
  return sum;
}

// The window always holds the last 4096 output bytes (or the initial window
// where fewer were output), so copies are taken from the output itself:
// distance d reaches back d bytes, d = 0 a whole window. Only bytes written
// by this call are read back.
LzssStatus LzssDecoder::Decode(void *outData, int size, QIStream &in, bool unsignedSum)
{
  unsigned char *out = static_cast<unsigned char *>(outData);
  const int total = size;
  int pos = 0;
  unsigned flags = 0; // flag bits of the group, with 0xFF00 above as a counter
  ReadAhead src(in);
  LzssStatus status = LzssStatus::Ok;

  while (pos < total)
  {
    flags >>= 1;
    if ((flags & 0x100) == 0)
    {
      int c = src.Get();
      if (c < 0)
      {
        status = LzssStatus::FlagReadFailed;
        break;
      }
      if (src.Buffered() >= 16 && total - pos >= 8 * 18)
      {
        // A whole group is buffered and fits: no checks per item.
        const unsigned char *p = src.Peek();
        if (c == 0xFF)
        {
          memcpy(out + pos, p, 8);
          pos += 8;
          p += 8;
        }
        else
          for (int bit = 0; bit < 8; ++bit)
          {
            if (c & (1 << bit))
              out[pos++] = *p++;
            else
            {
              CopyPair(out, pos, p[0], p[1]);
              pos += (p[1] & 0x0F) + 3;
              p += 2;
            }
          }
        src.Skip(static_cast<int>(p - src.Peek()));
        flags = 0;
        continue;
      }
      flags = static_cast<unsigned>(c) | 0xFF00;
    }
    if (flags & 1)
    {
      int c = src.Get();
      if (c < 0)
      {
        status = LzssStatus::LiteralReadFailed;
        break;
      }
      out[pos++] = static_cast<unsigned char>(c);
    }
    else
    {
      int b1 = src.Get();
      int b2 = b1 < 0 ? -1 : src.Get();
      if (b2 < 0)
      {
        status = LzssStatus::PairReadFailed;
        break;
      }
      const int length = (b2 & 0x0F) + 3;
      if (length > total - pos)
      {
        status = LzssStatus::PairTooLong;
        break;
      }
      CopyPair(out, pos, b1, b2);
      pos += length;
    }
  }

  if (_ring) LeaveWindow(out, pos);
  if (status != LzssStatus::Ok) return status;

  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
  {
    int c = src.Get();
    if (c < 0) return LzssStatus::ChecksumReadFailed;
    stored |= static_cast<uint32_t>(c) << (8 * i);
  }
  return stored == LzssChecksum(out, total, unsignedSum) ? LzssStatus::Ok : LzssStatus::ChecksumMismatch;
}

// Leaves the caller's window as decoding byte by byte into it would: the
// initial window overwritten by the output bytes at 4078 on.
void LzssDecoder::LeaveWindow(const unsigned char *out, int produced)
{
  memset(_ring, ' ', FirstWrite);
  memset(_ring + FirstWrite, 0, RingSize - FirstWrite);
  int first = produced > RingSize ? produced - RingSize : 0;
  for (int p = first; p < produced; ++p) _ring[(FirstWrite + p) & (RingSize - 1)] = out[p];
}

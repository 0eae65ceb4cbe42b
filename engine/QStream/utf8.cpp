/*
 * Reads the first bytes of a stream to choose between handing the same stream back and converting
 * it. UTF-16 text is read in chunks, paired into units and passed through one decoder, whose
 * output collects in a string stream. A chunk may end inside a unit or between two surrogates, so
 * the odd byte and the high surrogate are both kept for the next chunk.
 */
#include "engine/QStream/utf8.h"
#include "engine/QStream/qostream.h"
#include <utility>

namespace
{
const unsigned Replacement = 0xFFFD;

// The first byte's top bits give the length and each later byte holds six bits: 0x20AC becomes E2
// 82 AC.
void PutUtf8(QOStream &out, unsigned cp)
{
  char bytes[4];
  int n;
  if (cp < 0x80)
  {
    bytes[0] = static_cast<char>(cp);
    n = 1;
  }
  else if (cp < 0x800)
  {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  }
  else if (cp < 0x10000)
  {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  }
  else
  {
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.Write(bytes, n);
}

// Turns UTF-16 units into UTF-8; a high surrogate waits for the next unit,
// also across the chunks the text is read in.
class Utf16Decoder
{
  unsigned _high = 0; // a high surrogate waiting for its pair, or 0

public:
  void Unit(QOStream &out, unsigned u)
  {
    if (_high)
    {
      // Cleared first because u may not complete the pair; it then goes through the checks below
      // and may itself be a new high surrogate.
      unsigned high = _high;
      _high = 0;
      if (u >= 0xDC00 && u <= 0xDFFF)
      {
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        PutUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        return;
      }
      PutUtf8(out, Replacement);
    }
    if (u >= 0xD800 && u <= 0xDBFF) _high = u;
    else if (u >= 0xDC00 && u <= 0xDFFF) PutUtf8(out, Replacement);
    else PutUtf8(out, u);
  }
  void Finish(QOStream &out)
  {
    if (_high) PutUtf8(out, Replacement);
    _high = 0;
  }
};
} // namespace

QIStrStream *ConvertToUtf8(QIStrStream &in, QIStrStream *out)
{
  int a = in.Get();
  int b = in.eof() ? -1 : in.Get();
  bool bigEndian;
  if (a == 0xFF && b == 0xFE) bigEndian = false;
  else if (a == 0xFE && b == 0xFF) bigEndian = true;
  else
  {
    // The third byte is read only after the first two match; on a mismatch the seek below gives
    // back every byte tested.
    if (a == 0xEF && b == 0xBB && in.Get() == 0xBF) return &in;
    in.SeekG(0);
    return &in;
  }

  QOStrStream converted;
  Utf16Decoder decoder;
  unsigned char chunk[4096];
  int carried = -1; // an odd byte left over from the previous chunk
  while (!in.eof() && !in.fail())
  {
    int n = in.Read(chunk, sizeof chunk);
    int i = 0;
    if (carried >= 0 && n > 0)
    {
      unsigned first = static_cast<unsigned>(carried), second = chunk[0];
      decoder.Unit(converted, bigEndian ? (first << 8) | second : first | (second << 8));
      carried = -1;
      i = 1;
    }
    for (; i + 1 < n; i += 2)
    {
      unsigned lo = chunk[i], hi = chunk[i + 1];
      if (bigEndian) std::swap(lo, hi);
      decoder.Unit(converted, lo | (hi << 8));
    }
    // With n = 5 and nothing carried in, pairs start at 0 and 2, and byte 4 waits here.
    if (i < n) carried = chunk[i];
  }
  decoder.Finish(converted); // an odd last byte is dropped

  QIStrStream *result = out ? out : new QIStrStream;
  result->Init(converted);
  return result;
}

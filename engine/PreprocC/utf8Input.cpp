// Weak stand-in for the streams library's ConvertToUtf8: when the streams
// library defines the function, its definition is the one linked.
#include "engine/PreprocC/utf8Input.h"

namespace
{
// Writes one code point in one to four bytes; 0x20AC becomes E2 82 AC. The caller replaces
// surrogates beforehand.
void PutUtf8(QOStream &os, unsigned cp)
{
  char b[4];
  int n;
  if (cp < 0x80) { b[0] = static_cast<char>(cp); n = 1; }
  else if (cp < 0x800)
  {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  }
  else if (cp < 0x10000)
  {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  }
  else
  {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  os.Write(b, n);
}
} // namespace

__attribute__((weak)) QIStrStream *ConvertToUtf8(QIStrStream &in, QIStrStream *out)
{
  int a = in.Get();
  int b = in.eof() ? -1 : in.Get();
  bool bigEndian;
  if (a == 0xFF && b == 0xFE) bigEndian = false;
  else if (a == 0xFE && b == 0xFF) bigEndian = true;
  else
  {
    // The third byte is read only after EF BB; a full match leaves the stream just past the
    // signature.
    if (a == 0xEF && b == 0xBB && in.Get() == 0xBF) return &in;
    in.SeekG(0);
    return &in;
  }

  QOStrStream utf8;
  unsigned char chunk[4096];
  unsigned highSurrogate = 0; // a pair may be split between two chunks
  for (;;)
  {
    int n = in.Read(chunk, sizeof chunk);
    // An odd byte at the end of the input is dropped. The chunk size is even, so a full chunk
    // never splits a 16-bit unit.
    for (int i = 0; i + 1 < n; i += 2)
    {
      unsigned u = bigEndian ? (chunk[i] << 8 | chunk[i + 1]) : (chunk[i + 1] << 8 | chunk[i]);
      if (highSurrogate)
      {
        if (u >= 0xDC00 && u <= 0xDFFF)
        {
          // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          PutUtf8(utf8, 0x10000 + ((highSurrogate - 0xD800) << 10) + (u - 0xDC00));
          highSurrogate = 0;
          continue;
        }
        // The waiting half had no partner and becomes U+FFFD; the current unit is still handled
        // below.
        PutUtf8(utf8, 0xFFFD);
        highSurrogate = 0;
      }
      if (u >= 0xD800 && u <= 0xDBFF) highSurrogate = u;
      else if (u >= 0xDC00 && u <= 0xDFFF) PutUtf8(utf8, 0xFFFD);
      else PutUtf8(utf8, u);
    }
    if (n < static_cast<int>(sizeof chunk)) break;
  }
  // Input that ends after the first half of a pair also yields U+FFFD.
  if (highSurrogate) PutUtf8(utf8, 0xFFFD);
  QIStrStream *result = out ? out : new QIStrStream;
  result->Init(utf8);
  return result;
}

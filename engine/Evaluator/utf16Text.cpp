/*
 * Converts text between UTF-8 and UTF-16 and changes letter case unit by unit. Decoding appends to
 * the caller's buffer and turns ill-formed input into U+FFFD instead of failing. Utf8Length and
 * Utf16ToUtf8 both walk the units through ForEachCodePoint with the same size limits, so the count
 * matches the bytes written, lone surrogates included. MapCase works in place and shares one
 * locale object between calls.
 */
#include "engine/Evaluator/utf16Text.h"
#include "essentials/Strings/charTests.h"
#include <locale.h>
#include <wctype.h>

namespace
{
constexpr unsigned Replacement = 0xFFFD;

void PutCodePoint(Utf16Units &units, unsigned cp)
{
  if (cp < 0x10000)
  {
    units.Add(static_cast<uint16_t>(cp));
    return;
  }
  // The offset has at most 20 bits, ten for each unit: U+1F600 leaves 0xF600, which splits into
  // 0x3D and 0x200 and gives D83D DE00.
  cp -= 0x10000;
  units.Add(static_cast<uint16_t>(0xD800 + (cp >> 10)));
  units.Add(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
}

// The locale whose wide-character case tables map letters outside ASCII;
// null when the C library has none, and then only ASCII letters change.
locale_t CaseLocale()
{
  // Made on the first call and kept from then on; a null result is kept too, so a failed lookup is
  // not repeated.
  static locale_t l = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!made) made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return l;
}
} // namespace

void Utf8ToUtf16(const char *text, int length, Utf16Units &units)
{
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  int i = 0;
  while (i < length)
  {
    unsigned c = s[i];
    if (c < 0x80)
    {
      units.Add(static_cast<uint16_t>(c));
      ++i;
      continue;
    }
    int need;
    unsigned cp, low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they fall to the last branch, as
    // stray continuation bytes and F5 to FF do.
    if (c >= 0xC2 && c <= 0xDF)
    {
      need = 1;
      cp = c & 0x1F;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
      need = 2;
      cp = c & 0x0F;
      // After E0 a lower second byte would be overlong (below U+0800); after ED a higher one would
      // encode a surrogate.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    else
    {
      units.Add(Replacement);
      ++i;
      continue;
    }
    ++i;
    bool whole = true;
    for (int k = 0; k < need; ++k)
    {
      unsigned b = i < length ? s[i] : 0;
      // The byte that breaks a sequence is not consumed but decoded afresh as a possible start: E2
      // 82 41 gives one U+FFFD, then "A".
      if (i >= length || b < (k == 0 ? low : 0x80) || b > (k == 0 ? high : 0xBF))
      {
        whole = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      ++i;
    }
    PutCodePoint(units, whole ? cp : Replacement);
  }
}

namespace
{
// Calls put with every code point of count units: a surrogate pair gives
// its character, a lone surrogate U+FFFD.
template <class Put> void ForEachCodePoint(const uint16_t *units, int count, Put put)
{
  for (int i = 0; i < count; ++i)
  {
    unsigned u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
    {
      put(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    }
    else if (u >= 0xD800 && u <= 0xDFFF) put(Replacement);
    else put(u);
  }
}
} // namespace

long long Utf8Length(const uint16_t *units, int count)
{
  // Wider than int, because a unit can take three bytes and a large count would overflow.
  long long length = 0;
  ForEachCodePoint(units, count,
                   [&length](unsigned cp) { length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; });
  return length;
}

RString Utf16ToUtf8(const uint16_t *units, int count)
{
  AutoArray<char, MemAllocLocal<char, 1024>> bytes;
  auto put = [&bytes](unsigned cp) {
    if (cp < 0x80) bytes.Add(static_cast<char>(cp));
    else if (cp < 0x800)
    {
      bytes.Add(static_cast<char>(0xC0 | (cp >> 6)));
      bytes.Add(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
      bytes.Add(static_cast<char>(0xE0 | (cp >> 12)));
      bytes.Add(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.Add(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
      bytes.Add(static_cast<char>(0xF0 | (cp >> 18)));
      bytes.Add(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      bytes.Add(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.Add(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  ForEachCodePoint(units, count, put);
  return bytes.IsEmpty() ? RString() : RString(bytes.Data(), bytes.Size());
}

void MapCase(Utf16Units &units, bool upper)
{
  locale_t l = CaseLocale();
  for (uint16_t &u : units)
  {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    wint_t mapped;
    // Passing the locale explicitly keeps the result independent of the one the process has set.
    if (l) mapped = upper ? towupper_l(u, l) : towlower_l(u, l);
    else if (upper) mapped = u < 0x80 && IsAsciiLower(static_cast<unsigned char>(u)) ? u - ('a' - 'A') : u;
    else mapped = u < 0x80 && IsAsciiUpper(static_cast<unsigned char>(u)) ? u + ('a' - 'A') : u;
    // A mapping outside the basic plane cannot stand in one unit.
    if (mapped < 0x10000 && !(mapped >= 0xD800 && mapped <= 0xDFFF)) u = static_cast<uint16_t>(mapped);
  }
}

/*
 * Classifies and folds single characters by ASCII ranges alone, without asking the locale. The
 * tests take unsigned char, so a byte of 0x80 or more arrives as 128 to 255 and falls outside
 * every range.
 */
#pragma once

// ASCII-only character tests; bytes of 0x80 and above are ordinary characters.
inline bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
inline bool IsAsciiAlpha(unsigned char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
inline bool IsAsciiAlnum(unsigned char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
inline bool IsAsciiXDigit(unsigned char c)
{
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Capitals move up by 32, 'A' (65) to 'a' (97); anything else comes back unchanged.
inline char AsciiToLower(char c)
{
  return IsAsciiUpper(static_cast<unsigned char>(c)) ? static_cast<char>(c + ('a' - 'A')) : c;
}
// strcmp/strncmp ignoring ASCII case.
int AsciiCompareNoCase(const char *a, const char *b);
int AsciiCompareNoCaseN(const char *a, const char *b, unsigned long n);

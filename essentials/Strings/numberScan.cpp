/*
 * Scans numbers in two layers. ScanLongPrefix and ScanDoublePrefix read as much of the text as
 * forms a number and report its length in consumed. ScanInt, ScanFloat and IsWholeDecimal accept a
 * text only when that length reaches its terminator, then ScanInt tries hexadecimal and ScanFloat
 * the "db" form. Leading blanks therefore pass and trailing ones do not.
 */
#include "essentials/Strings/numberScan.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

static const unsigned char *Bytes(const char *text) { return reinterpret_cast<const unsigned char *>(text); }

int ScanLongPrefix(const char *text, int &consumed)
{
  consumed = 0;
  const unsigned char *s = Bytes(text);
  int i = 0;
  while (IsAsciiSpace(s[i])) ++i;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  if (!IsAsciiDigit(s[i])) return 0;
  int64_t magnitude = 0;
  // The negative side reaches one further: 2147483648 against 2147483647. Negating INT_MIN needs
  // the 64-bit type.
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  for (; IsAsciiDigit(s[i]); ++i)
  {
    magnitude = magnitude * 10 + (s[i] - '0');
    // Clamping at each digit also keeps the next step, at most ten times the limit plus 9, well
    // inside 64 bits.
    if (magnitude > limit) magnitude = limit; // saturate, keep reading digits
  }
  consumed = i;
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// The C locale, so that the checked span is converted with '.' as the point.
static locale_t CLocale()
{
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

double ScanDoublePrefix(const char *text, int &consumed)
{
  consumed = 0;
  const unsigned char *s = Bytes(text);
  int i = 0;
  while (IsAsciiSpace(s[i])) ++i;
  int start = i;
  if (s[i] == '+' || s[i] == '-') ++i;
  const int integerAt = i;
  int digits = 0;
  while (IsAsciiDigit(s[i])) { ++i; ++digits; }
  // A whole number of up to 15 digits is exact in a double, as strtod
  // would give it.
  if (digits > 0 && digits <= 15 && s[i] != '.' && s[i] != 'e' && s[i] != 'E')
  {
    uint64_t whole = 0;
    for (int k = integerAt; k < i; ++k) whole = whole * 10 + (s[k] - '0');
    consumed = i;
    const double value = static_cast<double>(whole);
    // The sign is applied to the double, not the integer, so "-0" gives negative zero as strtod
    // does.
    return s[start] == '-' ? -value : value;
  }
  if (s[i] == '.')
  {
    ++i;
    while (IsAsciiDigit(s[i])) { ++i; ++digits; }
  }
  // Digits on either side of the point will do: "5." and ".5" are numbers, "." and "-" are not,
  // and consumed stays 0.
  if (digits == 0) return 0.0;
  if (s[i] == 'e' || s[i] == 'E')
  {
    int j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    // The exponent counts only if a digit follows; otherwise the number ends before the 'e', so
    // "2e+" consumes 1 character.
    if (IsAsciiDigit(s[j]))
    {
      while (IsAsciiDigit(s[j])) ++j;
      i = j;
    }
  }
  // The span is plain decimal syntax, so strtod reads exactly this much.
  std::string span(text + start, static_cast<size_t>(i - start));
  double value = strtod_l(span.c_str(), nullptr, CLocale());
  consumed = i;
  return value;
}

bool IsWholeDecimal(const char *text)
{
  if (!text || !*text) return false;
  int consumed;
  ScanDoublePrefix(text, consumed);
  return consumed > 0 && text[consumed] == 0;
}

int ScanInt(const char *text, bool &ok)
{
  ok = false;
  if (!text || !*text) return 0;
  int consumed;
  int value = ScanLongPrefix(text, consumed);
  if (consumed > 0 && text[consumed] == 0)
  {
    ok = true;
    return value;
  }
  const unsigned char *s = Bytes(text);
  // No blank or sign may precede the prefix, and a bare "0x" is not a number.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s[2])
  {
    uint32_t acc = 0;
    for (int i = 2; s[i]; ++i)
    {
      unsigned char c = s[i];
      if (!IsAsciiXDigit(c)) return 0;
      // Setting bit 0x20 folds capitals: 'F' becomes 'f', which gives 15.
      unsigned digit = IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      // Only the low 32 bits remain: "0x1FFFFFFFF" ends as 0xFFFFFFFF, returned as -1.
      acc = acc * 16 + digit; // wraps
    }
    ok = true;
    return static_cast<int>(acc);
  }
  return 0;
}

float ScanFloat(const char *text, bool &ok)
{
  ok = false;
  if (!text || !*text) return 0.0f;
  int consumed;
  double value = ScanDoublePrefix(text, consumed);
  if (consumed > 0 && text[consumed] == 0)
  {
    ok = true;
    return DoubleToFloat(value);
  }
  if (text[0] == 'd' && text[1] == 'b')
  {
    ok = true;
    const char *rest = text + 2;
    double x = ScanDoublePrefix(rest, consumed);
    // Trailing text is only logged; ok stays true. "db-20" gives 0.1, and "db" alone reads as 0
    // decibels, which is 1.
    if (rest[consumed] != 0) LogMessage("invalid db value %s", text);
    return DoubleToFloat(pow(10.0, x * 0.05));
  }
  return 0.0f;
}

bool IsConfigNumber(const char *text)
{
  bool ok;
  ScanInt(text, ok);
  // The "db" prefix is tested here instead of calling ScanFloat, which could log.
  return ok || IsWholeDecimal(text) || (text && text[0] == 'd' && text[1] == 'b');
}

#pragma once
#include <cfloat>
#include <cmath>

// Locale-free number scanning for text that the system parses (config values,
// scripts). Only plain decimal syntax is read: no hexadecimal floats, no
// "inf" or "nan", and '.' is the only decimal point whatever the locale.
// Integers behave as the 32-bit values of the original.

// Reads what a base-10 strtol of a 32-bit long reads: leading ASCII blanks, an
// optional sign and digits. Out-of-range values saturate at INT_MIN / INT_MAX.
// consumed receives the number of characters read (0 when there are no digits).
int ScanLongPrefix(const char *text, int &consumed);

// Reads what strtod reads of a decimal number: leading ASCII blanks, an optional
// sign, digits with an optional '.', an optional exponent. Overflow gives an
// infinity, underflow 0. consumed is 0 when no number starts the text.
double ScanDoublePrefix(const char *text, int &consumed);

// A double converted to the nearest float; out-of-range values become infinite.
// Inline: every arithmetic result of the expression language takes it.
inline float DoubleToFloat(double value)
{
  // Half an ulp above FLT_MAX rounds to infinity under round-to-nearest-even.
  const double overflow = 0x1.ffffffp127;
  if (value >= overflow) return INFINITY;
  if (value <= -overflow) return -INFINITY;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

// True when the whole non-empty text is one decimal number (ScanDoublePrefix).
bool IsWholeDecimal(const char *text);

// Config number recognition. ok tells whether the text is a number.
// ScanInt: a whole base-10 integer (saturating), or "0x"/"0X" followed only by
// hexadecimal digits (wrapping to 32 bits).
int ScanInt(const char *text, bool &ok);
// ScanFloat: a whole decimal number as a float, or a text beginning with "db"
// (decibels: 10^(x * 0.05), where x is the decimal number after "db").
float ScanFloat(const char *text, bool &ok);
// Whether ScanInt or ScanFloat recognises the text; nothing is logged.
bool IsConfigNumber(const char *text);

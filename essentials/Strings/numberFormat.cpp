/*
 * Formats into a buffer of maxLength + 1 bytes, where vsnprintf cuts longer output, while the
 * calling thread alone is switched to the C locale.
 */
#include "essentials/Strings/numberFormat.h"
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

RString FormatCLocale(int maxLength, const char *format, ...)
{
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (maxLength < 0) maxLength = 0;
  std::vector<char> buf(static_cast<size_t>(maxLength) + 1, 0);
  // Switched only after the buffer exists: an allocation that throws leaves the thread's locale as
  // it was.
  locale_t old = uselocale(c);
  va_list args;
  va_start(args, format);
  vsnprintf(buf.data(), buf.size(), format, args);
  va_end(args);
  uselocale(old);
  return RString(buf.data());
}

/*
 * Builds the message in one pass, so a %1 inside an argument stays as text; other '%' signs are
 * copied.
 */
#include "img/viewer/formatString.h"

std::string FormatString2(const char *tmpl, const char *arg1, const char *arg2)
{
  std::string out;
  for (const char *s = tmpl; *s; ++s)
  {
    if (s[0] == '%' && (s[1] == '1' || s[1] == '2'))
    {
      const char *arg = s[1] == '1' ? arg1 : arg2;
      out += arg ? arg : "";
      ++s;
    }
    else out += *s;
  }
  return out;
}

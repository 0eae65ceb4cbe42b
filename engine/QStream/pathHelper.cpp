/*
 * Replaces one character throughout a copy of the text; null text gives an empty RString.
 */
#include "engine/QStream/pathHelper.h"
#include <cstring>

RString ReplaceChar(char from, const char *text, char to)
{
  if (!text) return RString();
  RString result(text);
  if (!strchr(text, from)) return result;
  for (char *p = result.MutableData(); *p; ++p)
    if (*p == from) *p = to;
  return result;
}

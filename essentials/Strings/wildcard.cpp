#include "essentials/Strings/wildcard.h"
#include "essentials/Strings/charTests.h"

// Iterative matching with one backtrack point: the last '*' seen. This gives
// the same answers as trying every split after each '*' but in O(n*m) time
// whatever the number of stars.
bool WildcardMatch(const char *text, const char *pattern)
{
  const char *t = text, *p = pattern;
  const char *starP = nullptr, *starT = nullptr;
  for (;;)
  {
    if (!*t)
    {
      while (*p == '*') ++p;
      if (!*p) return true;
    }
    else if (*p && (*p == '?' || AsciiToLower(*p) == AsciiToLower(*t)))
    {
      ++t;
      ++p;
      continue;
    }
    else if (*p == '*')
    {
      starP = ++p;
      starT = t;
      continue;
    }
    // Mismatch: let the last star swallow one more character.
    if (!starP || !*starT) return false;
    t = ++starT;
    p = starP;
  }
}

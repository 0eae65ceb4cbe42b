/*
 * Cuts fields out of the newline-separated document string and matches a path's extension against
 * the one that lists extensions.
 */
#include "img/viewer/docTemplate.h"
#include <cstring>
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"

bool CMySingleDocTemplate::GetDocString(std::string &text, int index)
{
  text.clear();
  if (index < 0) return true;
  const char *field = DocumentString128;
  // Index 4 steps over four newlines and lands on ".paa;.pac".
  for (int i = 0; i < index; ++i)
  {
    field = strchr(field, '\n');
    if (!field) return true;
    ++field;
  }
  // The last field has no newline after it and runs to the string's end.
  const char *end = strchr(field, '\n');
  text.assign(field, end ? end : field + strlen(field));
  return true;
}

DocMatchConfidence CMySingleDocTemplate::MatchDocType(const std::string &path)
{
  const char *ext = GetFileNameExtension(path.c_str());
  if (!*ext) return DocMatchForeign;
  std::string filterExt;
  GetDocString(filterExt, DocFilterExt);
  size_t start = 0;
  while (start <= filterExt.size())
  {
    size_t semi = filterExt.find(';', start);
    if (semi == std::string::npos) semi = filterExt.size();
    std::string one = filterExt.substr(start, semi - start);
    // Whole extensions are compared, dot included, so ".pa" does not match ".paa".
    if (!one.empty() && AsciiCompareNoCase(ext, one.c_str()) == 0) return DocMatchNative;
    start = semi + 1;
  }
  return DocMatchForeign;
}

/*
 * Parses the '|' separated filter into fields, pairs them as name and patterns, and writes the
 * pairs again in the toolkit's syntax. FileFilterToToolkit relies on SplitFileFilter for all the
 * parsing.
 */
#include "img/viewer/fileFilter.h"

std::vector<FileFilterItem> SplitFileFilter(const std::string &filter)
{
  std::vector<std::string> fields;
  size_t at = 0;
  while (at <= filter.size())
  {
    size_t end = filter.find('|', at);
    if (end == std::string::npos) end = filter.size();
    std::string field = filter.substr(at, end - at);
    // A filter without the closing "||" ends here too, or when at passes its end.
    if (field.empty()) break; // "||" ends the filter
    fields.push_back(field);
    at = end + 1;
  }
  std::vector<FileFilterItem> items;
  for (size_t i = 0; i + 1 < fields.size(); i += 2)
  {
    FileFilterItem item;
    item.name = fields[i];
    const std::string &list = fields[i + 1];
    size_t from = 0;
    while (from <= list.size())
    {
      size_t end = list.find(';', from);
      if (end == std::string::npos) end = list.size();
      // Empty patterns, as between the semicolons of "*.a;;*.b", are skipped.
      if (end > from) item.patterns.push_back(list.substr(from, end - from));
      from = end + 1;
    }
    items.push_back(item);
  }
  return items;
}

std::string FileFilterToToolkit(const std::string &filter)
{
  std::string out;
  for (const FileFilterItem &item : SplitFileFilter(filter))
  {
    std::string name = item.name;
    // The search runs from the end, so in "A (b) (*.c)" only the last parenthesis goes, leaving "A
    // (b)".
    size_t open = name.rfind(" (");
    if (!name.empty() && name.back() == ')' && open != std::string::npos) name.erase(open);
    std::string patterns;
    for (const std::string &p : item.patterns) patterns += (patterns.empty() ? "" : " ") + p;
    if (!out.empty()) out += ";;";
    out += name + " (" + patterns + ")";
  }
  return out;
}

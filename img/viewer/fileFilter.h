#pragma once
#include <string>
#include <vector>

// The program's file-dialog filters are written as "Name|*.a;*.b|Other|*.c||":
// name and pattern fields separated by '|', ended by an empty field; what
// follows the closing "||" is not part of the filter.
struct FileFilterItem
{
  std::string name;
  std::vector<std::string> patterns; // "*.a", "*.b"
};

// The name and pattern pairs in order; a name without a pattern field ends
// the list.
std::vector<FileFilterItem> SplitFileFilter(const std::string &filter);
// The toolkit's form: "Name (*.a *.b);;Other (*.c)". A parenthesised list
// at the end of a name ("Textures (*.paa,*.pac)") gives way to the patterns.
std::string FileFilterToToolkit(const std::string &filter);

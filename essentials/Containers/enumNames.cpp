/*
 * Looks up enum names and values by scanning a table from its start, so the first matching row
 * wins.
 */
#include "essentials/Containers/enumNames.h"
#include "essentials/Strings/charTests.h"

const RStringB &EnumErrorName()
{
  static const RStringB name("ERROR");
  return name;
}

// Builds the name during static initialisation instead of at the first failed lookup.
static const bool EnumErrorNameReady = (EnumErrorName(), true);

const RStringB &FindEnumName(const EnumName *table, int value)
{
  for (const EnumName *row = table; !row->IsEnd(); ++row)
    if (row->value == value) return row->name;
  return EnumErrorName();
}

int FindEnumValue(const EnumName *table, const char *name)
{
  for (const EnumName *row = table; !row->IsEnd(); ++row)
    if (AsciiCompareNoCase(row->name.Data(), name) == 0) return row->value;
  return -1;
}

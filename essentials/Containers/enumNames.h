#pragma once
#include "essentials/Strings/rStringBank.h"

// One row of an enum-name table; a table ends with a row whose name is empty.
struct EnumName
{
  int value;
  RStringB name;
  int reserved = 0;

  bool IsEnd() const { return name.IsEmpty(); }
};

// "ERROR": the name answered for a value that no row holds.
const RStringB &EnumErrorName();

// The name of value in a table ended by an empty name.
const RStringB &FindEnumName(const EnumName *table, int value);
// The value whose name equals name ignoring ASCII case; -1 when none.
int FindEnumValue(const EnumName *table, const char *name);

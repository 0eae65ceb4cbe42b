/*
 * Stores and finds macro parameters by position through decimal keys, and supplies shared
 * placeholder objects built on first use.
 */
#include "engine/PreprocC/preprocSymbols.h"
#include <cstdio>

const char *const PreprocSymbols::NullName = "00NULL00";

const PreprocMacroParam &PreprocMacroParam::Placeholder()
{
  static const PreprocMacroParam placeholder;
  return placeholder;
}

const PreprocDefineSymb &PreprocDefineSymb::Placeholder()
{
  static const PreprocDefineSymb placeholder = [] {
    PreprocDefineSymb p;
    p.inExpansion = 1;
    return p;
  }();
  return placeholder;
}

// AddParam(0, "x") adds "x" with no value and "0" with value "x", so FindParam(0) leads back to
// the name.
void PreprocDefineSymb::AddParam(int index, const RString &paramName)
{
  char number[16];
  snprintf(number, sizeof number, "%d", index);
  params.Add(PreprocMacroParam(paramName, RString()));
  params.Add(PreprocMacroParam(RString(number), paramName));
}

const PreprocMacroParam *PreprocDefineSymb::FindParam(int index) const
{
  char number[16];
  snprintf(number, sizeof number, "%d", index);
  return params.Find(number);
}

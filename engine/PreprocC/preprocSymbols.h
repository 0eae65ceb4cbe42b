#pragma once
#include "engine/PreprocC/mapStringToClass.h"
#include "essentials/Strings/rString.h"

// The symbols of the macro machinery. A symbol built by default is named
// "00NULL00" and has no value.
namespace PreprocSymbols
{
extern const char *const NullName;
}

class PreprocSymbol
{
public:
  RString name;

  PreprocSymbol() : name(PreprocSymbols::NullName) {}
  explicit PreprocSymbol(const RString &n) : name(n) {}
  PreprocSymbol(const PreprocSymbol &) = default;
  PreprocSymbol(PreprocSymbol &&) = default;
  PreprocSymbol &operator=(const PreprocSymbol &) = default;
  PreprocSymbol &operator=(PreprocSymbol &&) = default;
  virtual ~PreprocSymbol() = default;
};

// A parameter entry or a bound argument; value may be null (empty).
class PreprocMacroParam : public PreprocSymbol
{
public:
  RString value;

  PreprocMacroParam() = default;
  PreprocMacroParam(const RString &n, const RString &v) : PreprocSymbol(n), value(v) {}

  void ReplaceContents(PreprocMacroParam &&src)
  {
    name = std::move(src.name);
    value = std::move(src.value);
  }
  static const PreprocMacroParam &Placeholder();
};

using PreprocParamTable = MapStringToClass<PreprocMacroParam>;

// A macro: value is its body. Parameter i is stored twice in params: under
// its name with no value, and under i in decimal with its name as the value.
class PreprocDefineSymb : public PreprocMacroParam
{
public:
  PreprocParamTable params;
  int inExpansion = 0; // expansions of this macro in progress
  bool hasParams = false;

  PreprocDefineSymb() = default;
  PreprocDefineSymb(const RString &n, const RString &body) : PreprocMacroParam(n, body) {}

  void AddParam(int index, const RString &paramName);
  // The name of parameter i, or null when the macro has no parameter i.
  const PreprocMacroParam *FindParam(int index) const;

  void ReplaceContents(PreprocDefineSymb &&src)
  {
    params = std::move(src.params);
    value = std::move(src.value);
    hasParams = src.hasParams;
  }
  // Its inExpansion is 1, so the placeholder is never expanded.
  static const PreprocDefineSymb &Placeholder();
};

using PreprocMacroTable = MapStringToClass<PreprocDefineSymb>;

// The argument table of one macro call in progress; the tables of nested
// calls form a chain from the innermost.
class PreprocMacTableList : public PreprocParamTable
{
public:
  PreprocMacTableList *next = nullptr;
};

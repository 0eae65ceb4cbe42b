#pragma once
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameValue.h"
#include "essentials/Memory/budgetedAllocator.h"
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

// What the instructions of one compile share instead of each holding its
// own: the origin of their positions, the data of equal number and
// string constants, and a code block's pool entry of each (one entry a
// block for every use). Constants never change once made (a number changes
// in place only for the holder of its one reference), so a shared one reads
// as a copy would. Short texts only, and a bounded number of each, so that
// the tables stay small beside the code. The tables count against the
// memory budget in force.
class SharedPieces
{
public:
  Ref<SourceOrigin> &Origin() { return _origin; }
  // The pool index in code of a piece, pooled there when it is not yet.
  uint32_t PoolName(CompiledCode &code, const Ref<VarName> &name);
  uint32_t PoolNumber(CompiledCode &code, float value);
  uint32_t PoolString(CompiledCode &code, const RString &text);
  uint32_t PoolOperator(CompiledCode &code, const GameOperatorGroup *group);
  uint32_t PoolFunction(CompiledCode &code, const GameFunctionGroup *group);

private:
  // Texts as keys by their characters.
  struct TextHash
  {
    size_t operator()(const RString &text) const
    {
      return std::hash<std::string_view>()(std::string_view(text.Data(), static_cast<size_t>(text.GetLength())));
    }
  };
  struct TextEqual
  {
    bool operator()(const RString &a, const RString &b) const
    {
      return a.GetLength() == b.GetLength() && memcmp(a.Data(), b.Data(), static_cast<size_t>(a.GetLength())) == 0;
    }
  };
  template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
  using Table = std::unordered_map<Key, Value, Hash, Equal, BudgetedAllocator<std::pair<const Key, Value>>>;

  struct SharedValue
  {
    GameValue value;
    PoolSlot slot;
  };

  Ref<SourceOrigin> _origin;
  Table<uint32_t, SharedValue> _numbers;
  Table<RString, SharedValue, TextHash, TextEqual> _strings;
  // Interned names and built-in groups, by their address.
  Table<const void *, PoolSlot> _slots;
};

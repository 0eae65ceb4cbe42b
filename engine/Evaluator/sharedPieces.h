#pragma once
#include "engine/Evaluator/instructionPosition.h"
#include "engine/Evaluator/gameValue.h"
#include "essentials/Memory/budgetedAllocator.h"
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

// What the instructions of one compile share instead of each holding its
// own: the origin of their positions and the data of equal number and
// string constants (the names they read and assign are interned, varName.h). Constants never change
// once made (a number changes in place only for the holder of its one
// reference), so a shared one reads as a copy would. Short texts only, and
// a bounded number of each, so that the tables stay small beside the code.
// The tables count against the memory budget in force.
class SharedPieces
{
public:
  InstructionPosition At(const SourceDocPos &pos) { return InstructionPosition(pos, _origin); }
  GameValue Number(float value);
  GameValue String(const RString &text);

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

  Ref<SourceOrigin> _origin;
  Table<uint32_t, GameValue> _numbers;
  Table<RString, GameValue, TextHash, TextEqual> _strings;
};

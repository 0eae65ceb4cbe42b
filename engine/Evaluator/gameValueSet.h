#pragma once
#include <unordered_set>
#include <vector>
#include "engine/Evaluator/gameValue.h"

// The items of an array, asked many times whether one of them equals a
// value as GameValue::IsEqualTo has it: numbers, strings and booleans are
// found by their hash, other values among the items of their own type.
class GameValueSet
{
public:
  explicit GameValueSet(const GameArrayType &items);
  bool Contains(const GameValue &value) const;

private:
  // A number, string or boolean: each equals only its own kind, by value.
  struct Plain
  {
    const GameData *data;
    int kind;
    size_t hash;
    bool operator==(const Plain &other) const;
  };
  struct PlainHash
  {
    size_t operator()(const Plain &p) const { return p.hash; }
  };
  enum Kind
  {
    NeverEqual, // nil, no value, NaN
    PlainArray, // equal to nothing itself, as GameDataArray::IsEqualTo says
    Other,
    Number,
    String,
    Boolean,
  };
  static Kind KindOf(const GameValue &value);
  static Plain PlainOf(const GameData *data, Kind kind);
  // The items of type, in the order of the array.
  using Others = std::vector<const GameValue *>;
  std::pair<Others::const_iterator, Others::const_iterator> OfType(const GameType &type) const;

  std::unordered_set<Plain, PlainHash> _plain;
  // Every other item that may equal something, ordered by type.
  Others _others;
};

/*
 * Does set arithmetic on script types. Because both operands are sorted by record address, union,
 * intersection and overlap are each one merge walk, in which a shared record comes up on both
 * sides at the same step. "Any" is handled before each walk, since its null record would otherwise
 * be treated as an ordinary member. The constants at the end are built with the same constructor
 * and union operator, so their order matters.
 */
#include "engine/Evaluator/gameType.h"
#include <functional>

GameTypeType::GameTypeType(const char *name, CreateFunction create, const char *typeName, const char *readableName,
                           const char *description, const char *category)
  : _name(name), _createFunction(create), _typeName(typeName), _readableName(readableName),
    _description(description), _category(category)
{
}

GameType::GameType(const GameTypeType *type) { _types.Add(type); }

namespace
{
// Record identity: the address, compared unsigned.
bool Before(const GameTypeType *a, const GameTypeType *b) { return std::less<const GameTypeType *>()(a, b); }
} // namespace

// Addresses decide the order among sets of equal size, so it can differ between builds and is no
// basis for saved data. Size comes first: a two-type set sorts after every one-type set.
int GameType::Compare(const GameType &other) const
{
  if (Size() != other.Size()) return Size() < other.Size() ? -1 : 1;
  for (int i = 0; i < Size(); ++i)
    if (_types[i] != other._types[i]) return Before(_types[i], other._types[i]) ? -1 : 1;
  return 0;
}

GameType GameType::operator|(const GameType &other) const
{
  if (IsAny() || other.IsAny()) return GameAny;
  GameType result;
  result._types.Reserve(Size() + other.Size());
  int i = 0, j = 0;
  while (i < Size() && j < other.Size())
  {
    const GameTypeType *a = _types[i], *b = other._types[j];
    if (a == b)
    {
      // Both sides step on, so a shared record is added once: {A, C} with {B, C} gives {A, B, C}.
      result._types.Add(a);
      ++i, ++j;
    }
    else if (Before(a, b)) result._types.Add(a), ++i;
    else result._types.Add(b), ++j;
  }
  // One side is used up here, so at most one of these loops adds anything, and its records follow
  // all those already added.
  for (; i < Size(); ++i) result._types.Add(_types[i]);
  for (; j < other.Size(); ++j) result._types.Add(other._types[j]);
  result._types.Compact();
  return result;
}

GameType GameType::operator&(const GameType &other) const
{
  if (IsAny()) return other;
  if (other.IsAny()) return *this;
  GameType result;
  result._types.Reserve(Size() > other.Size() ? Size() : other.Size());
  int i = 0, j = 0;
  // No tail loops as in the union: once one side ends, the rest of the other has no partner.
  while (i < Size() && j < other.Size())
  {
    const GameTypeType *a = _types[i], *b = other._types[j];
    if (a == b)
    {
      result._types.Add(a);
      ++i, ++j;
    }
    else if (Before(a, b)) ++i;
    else ++j;
  }
  return result;
}

bool GameType::IntersectsSets(const GameType &other) const
{
  // An empty set shares nothing, even with "any".
  if (IsAny()) return !other.IsEmpty();
  if (other.IsAny()) return !IsEmpty();
  int i = 0, j = 0;
  while (i < Size() && j < other.Size())
  {
    const GameTypeType *a = _types[i], *b = other._types[j];
    if (a == b) return true;
    if (Before(a, b)) ++i;
    else ++j;
  }
  return false;
}

bool GameType::Contains(const GameTypeType *type) const
{
  if (IsAny()) return true;
  for (const GameTypeType *t : _types)
    if (t == type) return true;
  return false;
}

bool IsSwitchType(const GameType &t) { return t.Intersects(GameSwitch); }
bool IsHelperType(const GameType &t) { return !t.IsAny() && t.Intersects(GameHelperTypes); }

// The constants hold record addresses only, so they do not wait for the records.
EVAL_INIT_TYPES const GameType GameScalar(&GameTypeScalarRecord);
EVAL_INIT_TYPES const GameType GameBool(&GameTypeBoolRecord);
EVAL_INIT_TYPES const GameType GameArray(&GameTypeArrayRecord);
EVAL_INIT_TYPES const GameType GameString(&GameTypeStringRecord);
EVAL_INIT_TYPES const GameType GameNothing(&GameTypeNothingRecord);
EVAL_INIT_TYPES const GameType GameNamespace(&GameTypeNamespaceRecord);
EVAL_INIT_TYPES const GameType GameCode(&GameTypeCodeRecord);
EVAL_INIT_TYPES const GameType GameIf(&GameTypeIfRecord);
EVAL_INIT_TYPES const GameType GameWhile(&GameTypeWhileRecord);
EVAL_INIT_TYPES const GameType GameFor(&GameTypeForRecord);
EVAL_INIT_TYPES const GameType GameSwitch(&GameTypeSwitchRecord);
EVAL_INIT_TYPES const GameType GameException(&GameTypeExceptionRecord);
EVAL_INIT_TYPES const GameType GameWith(&GameTypeWithRecord);
// Built from the same null record as GameAny, so it compares equal to it and IsAny() is true.
EVAL_INIT_TYPES const GameType GameVoid(nullptr);
EVAL_INIT_TYPES const GameType GameAny(nullptr);
// Objects of equal priority in one source file are built in order of definition, so these unions
// must stay below the constants they join.
EVAL_INIT_TYPES const GameType GameStringOrArray(GameString | GameArray);
EVAL_INIT_TYPES const GameType GameCodeOrString(GameCode | GameString);
EVAL_INIT_TYPES const GameType GameHelperTypes(GameIf | GameWhile | GameFor | GameSwitch | GameException | GameWith);

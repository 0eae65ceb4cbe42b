// Array built-ins: joining, difference, element access and change, size and
// membership. Items share their data objects; nothing is copied unless said.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include "essentials/mathRound.h"

namespace
{
GameValue NewArray(const GameArrayType &items) { return GameValue(new GameDataArray(items)); }

bool Contains(const GameArrayType &items, const GameValue &x)
{
  for (const GameValue &item : items)
    if (item.IsEqualTo(x)) return true;
  return false;
}

// The array of a value to change in place; null after BAD_VAR when it is
// read-only.
GameArrayType *Writable(GameState &state, const GameValue &a)
{
  if (a.GetData()->IsReadOnly())
  {
    state.SetError(EvalBadVar);
    return nullptr;
  }
  return &a.GetData()->GetArray();
}

// A new size must be at most MaxArrayItems.
bool SizeAllowed(GameState &state, int size)
{
  if (size <= MaxArrayItems) return true;
  state.SetError(EvalArrayItems);
  return false;
}
} // namespace

GameValue &ArrayCount(GameValue &result, GameState &, const GameValue &a)
{
  return result = float(a.GetArray().Size());
}

GameValue &ArrayPlus(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  GameArrayType items;
  const GameArrayType &left = a.GetArray(), &right = b.GetArray();
  items.Realloc(left.Size() + right.Size());
  for (const GameValue &item : left) items.Add(item);
  for (const GameValue &item : right) items.Add(item);
  return result = NewArray(items);
}

// Items of a equal to no item of b; an empty or nil item equals nothing.
GameValue &ArrayMinus(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  GameArrayType items;
  const GameArrayType &right = b.GetArray();
  for (const GameValue &item : a.GetArray())
    if (!Contains(right, item)) items.Add(item);
  return result = NewArray(items);
}

// The item at the rounded index; one past the end is the empty value
// without error, anything else outside DIV_ZERO.
GameValue &ArraySelect(GameValue &result, GameState &state, const GameValue &a, const GameValue &index)
{
  const GameArrayType &items = a.GetArray();
  int k = RoundToInt(index.GetScalar());
  if (k >= 0 && k < items.Size()) return result = items[k];
  if (k != items.Size()) state.SetError(EvalDivZero);
  return result = GameValue();
}

// a set [k, v]: item k of a becomes v, a growing as needed.
GameValue &ArraySet(GameValue &result, GameState &state, const GameValue &a, const GameValue &item)
{
  result = GameValue();
  const GameArrayType &pair = item.GetArray();
  if (pair.Size() != 2)
  {
    state.SetError(EvalDim, pair.Size(), 2);
    return result;
  }
  if (!(pair[0].GetType() == GameScalar))
  {
    state.TypeError(GameScalar, pair[0].GetType());
    return result;
  }
  int k = RoundToInt(pair[0].GetScalar());
  // Held apart: the pair may be a itself, whose storage moves when it grows.
  GameValue value = pair[1];
  if (k < 0)
  {
    state.SetError(EvalDivZero);
    return result;
  }
  GameArrayType *items = Writable(state, a);
  if (!items || !SizeAllowed(state, k + 1)) return result;
  if (items->Size() < k + 1) items->Resize(k + 1);
  // An array must never hold itself, not even deep inside.
  if (ArrayContainsArray(*items, value))
  {
    ReportFailureAt("Evaluator/express", 1200, "Recursive array");
    state.SetError(EvalDim, 2, 2);
    return result;
  }
  (*items)[k] = value;
  return result;
}

GameValue &ArrayResize(GameValue &result, GameState &state, const GameValue &a, const GameValue &count)
{
  result = GameValue();
  GameArrayType *items = Writable(state, a);
  if (!items) return result;
  int n = RoundToInt(count.GetScalar());
  if (n < 0)
  {
    state.SetError(EvalDivZero);
    return result;
  }
  if (SizeAllowed(state, n)) items->Resize(n);
  return result;
}

GameValue &ArrayIn(GameValue &result, GameState &, const GameValue &x, const GameValue &a)
{
  return result = GameValue(Contains(a.GetArray(), x));
}

GameValue &ArrayFind(GameValue &result, GameState &, const GameValue &a, const GameValue &x)
{
  const GameArrayType &items = a.GetArray();
  for (int i = 0; i < items.Size(); ++i)
    if (items[i].IsEqualTo(x)) return result = float(i);
  return result = -1.0f;
}

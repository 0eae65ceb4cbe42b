// Array built-ins: joining, difference, element access and change, size and
// membership. Items share their data objects; nothing is copied unless said.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/gameValueSet.h"
#include "essentials/appFrame.h"
#include "essentials/mathRound.h"

namespace
{
// The items are taken, not copied: a copy would hold the array twice.
GameValue NewArray(GameArrayType &&items) { return GameValue(new GameDataArray(std::move(items))); }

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

// The size that a script's number asks for (a count, or an index to grow
// to), checked before it is rounded: RoundToInt's whole number where that is
// exact, and past that range a size past the limit with the number's sign,
// where the rounding would wrap to a smaller size (NaN rounds to 0, as it
// always has).
long long SizeAskedFor(float x)
{
  constexpr float ExactRange = 4194304.0f; // 2^22
  static_assert(MaxValueSize < 4194304);
  if (x >= ExactRange) return MaxValueSize + 1;
  if (x <= -ExactRange) return -1;
  return RoundToInt(x);
}

// Items of an array and of the arrays within it, counted until the count
// passes cap (arrays may share items, so the copy can be far larger than
// the value).
long long DeepItemCount(const GameArrayType &items, long long cap, int depth)
{
  long long n = items.Size();
  if (depth > MaxValueNesting) return n; // the copy stops there itself
  for (int i = 0; i < items.Size() && n <= cap; ++i)
    if (items[i].GetType() == GameArray && &items[i].GetArray() != &items)
      n += DeepItemCount(items[i].GetArray(), cap - n, depth + 1);
  return n;
}
} // namespace

bool ValueSizeAllowed(GameState &state, long long size)
{
  if (size <= MaxValueSize) return true;
  state.SetError(EvalValueSize);
  return false;
}

// Unary plus of a number or an array: a copy, arrays copied to any depth.
GameValue &ValueCopy(GameValue &result, GameState &state, const GameValue &x)
{
  if (x.GetType() == GameArray && !ValueSizeAllowed(state, DeepItemCount(x.GetArray(), MaxValueSize, 0)))
    return result = GameValue();
  return result = GameValue(x.GetData()->Clone());
}

GameValue &ArrayCount(GameValue &result, GameState &, const GameValue &a)
{
  return result = float(a.GetArray().Size());
}

GameValue &ArrayPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  GameArrayType items;
  const GameArrayType &left = a.GetArray(), &right = b.GetArray();
  if (!ValueSizeAllowed(state, static_cast<long long>(left.Size()) + right.Size())) return result = GameValue();
  items.Realloc(left.Size() + right.Size());
  for (const GameValue &item : left) items.Add(item);
  for (const GameValue &item : right) items.Add(item);
  return result = NewArray(std::move(items));
}

// Items of a equal to no item of b; an empty or nil item equals nothing.
GameValue &ArrayMinus(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  GameArrayType items;
  const GameValueSet right(b.GetArray());
  for (const GameValue &item : a.GetArray())
    if (!right.Contains(item)) items.Add(item);
  items.Compact();
  return result = NewArray(std::move(items));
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
  const long long k = SizeAskedFor(pair[0].GetScalar());
  // Held apart: the pair may be a itself, whose storage moves when it grows.
  GameValue value = pair[1];
  if (k < 0)
  {
    state.SetError(EvalDivZero);
    return result;
  }
  GameArrayType *items = Writable(state, a);
  if (!items || !ValueSizeAllowed(state, k + 1)) return result;
  if (items->Size() < k + 1) items->Resize(static_cast<int>(k + 1));
  // An array must never hold itself, not even deep inside.
  if (ArrayContainsArray(*items, value))
  {
    ReportFailureAt("Evaluator/express", 1200, "Recursive array");
    state.SetError(EvalDim, 2, 2);
    return result;
  }
  (*items)[static_cast<int>(k)] = value;
  return result;
}

GameValue &ArrayResize(GameValue &result, GameState &state, const GameValue &a, const GameValue &count)
{
  result = GameValue();
  GameArrayType *items = Writable(state, a);
  if (!items) return result;
  const long long n = SizeAskedFor(count.GetScalar());
  if (n < 0)
  {
    state.SetError(EvalDivZero);
    return result;
  }
  if (ValueSizeAllowed(state, n)) items->Resize(static_cast<int>(n));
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

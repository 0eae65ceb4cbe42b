#include "engine/Evaluator/gameValue.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"

EVAL_INIT_VALUES const GameValue NilValue(new GameDataNil(GameVoid));
EVAL_INIT_VALUES const GameValue GameValue::SharedBool[2] = {GameValue(new GameDataBool(false)),
                                                             GameValue(new GameDataBool(true))};
EVAL_INIT_VALUES GameArrayType EmptyGameArray[2];

namespace
{
// Objects released while another object is being deleted. A plain buffer
// that is never freed, so that it works for statics destroyed at exit.
struct PendingDeletes
{
  const GameData **items = nullptr;
  int count = 0;
  int capacity = 0;
  bool deleting = false;

  bool Push(const GameData *data)
  {
    if (count == capacity)
    {
      int grown = capacity ? capacity * 2 : 64;
      void *mem = realloc(items, static_cast<size_t>(grown) * sizeof *items);
      if (!mem) return false;
      items = static_cast<const GameData **>(mem);
      capacity = grown;
    }
    items[count++] = data;
    return true;
  }
};
constinit PendingDeletes Pending;

// How deep a walk over nested values is; one counter a kind of walk.
int TextDepth = 0;
int CopyDepth = 0;

class ValueNesting
{
  int &_depth;

public:
  explicit ValueNesting(int &depth) : _depth(depth) { ++_depth; }
  ~ValueNesting() { --_depth; }
  ValueNesting(const ValueNesting &) = delete;
  ValueNesting &operator=(const ValueNesting &) = delete;
  // Past the limit: reports EvalValueNesting to the engine and answers true.
  bool TooDeep() const
  {
    if (_depth <= MaxValueNesting) return false;
    GlobalGameState.SetError(EvalValueNesting);
    return true;
  }
};
} // namespace

void GameData::OnUnused() const
{
  // Deleting one object may release others (the items of an array); they
  // are deleted here one after another instead of inside each other.
  if (Pending.deleting && Pending.Push(this)) return;
  bool outermost = !Pending.deleting;
  Pending.deleting = true;
  delete this;
  if (!outermost) return;
  while (Pending.count > 0) delete Pending.items[--Pending.count];
  Pending.deleting = false;
}

GameArrayType &GameData::GetArray() { return EmptyGameArray[0]; }
const GameArrayType &GameData::GetArrayAlt() const { return EmptyGameArray[1]; }

void CopyToDebugBuffer(char *buffer, int length, const char *text)
{
  if (!buffer || length <= 0) return;
  size_t n = strnlen(text, static_cast<size_t>(length - 1));
  memcpy(buffer, text, n);
  buffer[n] = 0;
}

void GameData::GetDebugTypeName(char *buffer, int length) const
{
  CopyToDebugBuffer(buffer, length, GlobalGameState.GetTypeName(GetType()));
}

void GameData::GetDebugValueText(char *buffer, int length) const { CopyToDebugBuffer(buffer, length, GetText()); }

GameValue::GameValue(float value) : _data(new GameDataScalar(value)) {}
GameValue::GameValue(const RString &value) : _data(new GameDataString(value)) {}
GameValue::GameValue(const char *value) : _data(new GameDataString(RString(value))) {}
GameValue::GameValue(const GameArrayType &value) : _data(new GameDataArray(value)) {}

GameValue &GameValue::operator=(float value)
{
  _data = new GameDataScalar(value);
  return *this;
}
GameValue &GameValue::operator=(const RString &value) { return *this = GameValue(value); }
GameValue &GameValue::operator=(const char *value) { return *this = GameValue(value); }
GameValue &GameValue::operator=(const GameArrayType &value) { return *this = GameValue(value); }

const GameArrayType &GameValue::GetArray() const { return _data ? _data->GetArrayAlt() : EmptyGameArray[1]; }

RString GameValue::GetText() const
{
  if (!_data) return "<null>";
  ValueNesting nesting(TextDepth);
  if (nesting.TooDeep()) return "...";
  return _data->GetText();
}

RString GameValue::GetDescription() const
{
  if (!_data) return "<null>";
  return RString(_data->GetTypeName()) + RString(" ") + GetText();
}

bool GameValue::IsEqualTo(const GameValue &other) const
{
  if (!_data || !other._data) return false;
  if (_data->IsNil() || other._data->IsNil()) return false;
  if (!(_data->GetType() == other._data->GetType())) return false;
  return _data->IsEqualTo(other._data);
}

void GameValue::Duplicate(const GameValue &source)
{
  if (!source._data)
  {
    _data.Free();
    return;
  }
  ValueNesting nesting(CopyDepth);
  if (nesting.TooDeep())
  {
    _data = new GameDataNil(GameAny);
    return;
  }
  GameData *clone = source._data->Clone();
  if (clone && clone == _data.GetRef()) return;
  if (!clone)
  {
    ReportFailure("Data not cloned: %s", source.GetDescription().Data());
    _data = new GameDataNil(GameAny);
    return;
  }
  _data = clone;
}

GameDataNamespace *GetNamespaceArg(const GameValue &value)
{
  // A nil typed NAMESPACE has the type but is no namespace.
  if (!(value.GetType() == GameNamespace)) return nullptr;
  return dynamic_cast<GameDataNamespace *>(value.GetData());
}

namespace
{
// Depth-first search below an array for the array items, as deep as
// MaxValueNesting. Arrays may share sub-arrays: one searched in vain is
// not searched again. Its height (the longest chain of arrays below it)
// tells whether searching it again from where it is met now would pass
// the limit, which the search then reports as it would have on the way.
class ArraySearch
{
  const GameArrayType &_items;
  std::unordered_map<const GameArrayType *, int> _heights;

  bool PastLimit(int depth) const
  {
    if (depth <= MaxValueNesting) return false;
    GlobalGameState.SetError(EvalValueNesting);
    return true;
  }

public:
  explicit ArraySearch(const GameArrayType &items) : _items(items) {}

  // True when inner is items, holds it, or passes the limit; else false
  // with the height of inner.
  bool Holds(const GameArrayType &inner, int depth, int &height)
  {
    if (&inner == &_items || PastLimit(depth)) return true;
    auto known = _heights.find(&inner);
    if (known != _heights.end())
    {
      height = known->second;
      return PastLimit(depth + height);
    }
    height = 0;
    for (const GameValue &item : inner)
    {
      if (!(item.GetType() == GameArray)) continue;
      int below;
      if (Holds(item.GetArray(), depth + 1, below)) return true;
      height = std::max(height, below + 1);
    }
    _heights.emplace(&inner, height);
    return false;
  }
};
} // namespace

bool ArrayContainsArray(const GameArrayType &items, const GameValue &value)
{
  if (!(value.GetType() == GameArray)) return false;
  int height;
  return ArraySearch(items).Holds(value.GetArray(), 1, height);
}

#include "engine/Evaluator/gameValueSet.h"
#include <algorithm>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include "engine/Evaluator/gameData.h"

namespace
{
bool TypeBefore(const GameValue *a, const GameValue *b) { return a->GetType().Compare(b->GetType()) < 0; }
} // namespace

// Only these exact classes are hashed. No other class has their types but
// nil, which equals nothing, so a value of another class is compared, as
// IsEqualTo does, with the items of its own type that are not hashed.
GameValueSet::Kind GameValueSet::KindOf(const GameValue &value)
{
  const GameData *data = value.GetData();
  if (!data || data->IsNil()) return NeverEqual;
  const std::type_info &type = typeid(*data);
  if (type == typeid(GameDataScalar))
  {
    float x = data->GetScalar();
    return x == x ? Number : NeverEqual;
  }
  if (type == typeid(GameDataString)) return String;
  if (type == typeid(GameDataBool)) return Boolean;
  if (type == typeid(GameDataArray)) return PlainArray;
  return Other;
}

GameValueSet::Plain GameValueSet::PlainOf(const GameData *data, Kind kind)
{
  size_t hash = 0;
  switch (kind)
  {
  case Number:
  {
    // 0 and -0 are equal: both hash as 0.
    float x = data->GetScalar();
    unsigned bits = 0;
    if (x != 0) memcpy(&bits, &x, sizeof bits);
    hash = std::hash<unsigned>()(bits);
    break;
  }
  case String:
    hash = std::hash<std::string_view>()(data->GetString().Data());
    break;
  default: hash = data->GetBool() ? 1 : 0; break;
  }
  return Plain{data, kind, hash * 3 + static_cast<size_t>(kind)};
}

bool GameValueSet::Plain::operator==(const Plain &other) const
{
  if (kind != other.kind) return false;
  switch (kind)
  {
  case Number: return data->GetScalar() == other.data->GetScalar();
  case String:
    return strcmp(data->GetString().Data(), other.data->GetString().Data()) == 0;
  default: return data->GetBool() == other.data->GetBool();
  }
}

GameValueSet::GameValueSet(const GameArrayType &items)
{
  _plain.reserve(static_cast<size_t>(items.Size()));
  for (const GameValue &item : items)
  {
    Kind kind = KindOf(item);
    if (kind == Other || kind == PlainArray) _others.push_back(&item);
    else if (kind != NeverEqual) _plain.insert(PlainOf(item.GetData(), kind));
  }
  std::stable_sort(_others.begin(), _others.end(), TypeBefore);
}

// A null item stands for type in the search.
std::pair<GameValueSet::Others::const_iterator, GameValueSet::Others::const_iterator>
GameValueSet::OfType(const GameType &type) const
{
  return std::equal_range(_others.begin(), _others.end(), nullptr, [&](const GameValue *a, const GameValue *b) {
    return (a ? a->GetType() : type).Compare(b ? b->GetType() : type) < 0;
  });
}

bool GameValueSet::Contains(const GameValue &value) const
{
  Kind kind = KindOf(value);
  if (kind == NeverEqual || kind == PlainArray) return false;
  if (kind != Other && _plain.count(PlainOf(value.GetData(), kind))) return true;
  for (auto [it, last] = OfType(value.GetType()); it != last; ++it)
    if (value.IsEqualTo(**it)) return true;
  return false;
}

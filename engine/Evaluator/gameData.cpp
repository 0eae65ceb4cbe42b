#include "engine/Evaluator/gameData.h"
#include <cstdint>
#include <string>
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/Strings/numberFormat.h"

RString GameDataScalar::GetText() const { return FormatCLocale(1023, "%g", static_cast<double>(_value)); }

bool GameDataScalar::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataScalar *>(other);
  return o && _value == o->_value;
}

bool GameDataBool::IsEqualTo(const GameData *other) const { return other && GetBool() == other->GetBool(); }

RString GameDataString::GetText() const { return RString("\"") + _value + RString("\""); }

bool GameDataString::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataString *>(other);
  return o && strcmp(_value.Data(), o->_value.Data()) == 0;
}

GameData *GameDataArray::Clone() const
{
  auto *copy = new GameDataArray();
  copy->_value.Realloc(_value.Size());
  for (const GameValue &item : _value) copy->_value[copy->_value.Append()].Duplicate(item);
  return copy;
}

namespace
{
// The text that the outermost array's GetText is building: arrays inside it
// append their own text there instead of making one of their own, so that
// the whole text is built once and stops growing past MaxValueSize.
std::string *ArrayTextOut = nullptr;

struct ArrayTextBuilder
{
  std::string text;
  ArrayTextBuilder() { ArrayTextOut = &text; }
  ~ArrayTextBuilder() { ArrayTextOut = nullptr; }
};

void AppendArrayText(std::string &text, const GameArrayType &items)
{
  text += '[';
  for (int i = 0; i < items.Size() && static_cast<long long>(text.size()) <= MaxValueSize; ++i)
  {
    if (i > 0) text += ',';
    const GameValue &item = items[i];
    // An array holding itself shows "..." in that place.
    if (item.GetType() == GameArray && &item.GetArray() == &items) text += "...";
    else text += item.GetText().Data(); // an array appends itself and gives nothing
  }
  text += ']';
}
} // namespace

// A text longer than MaxValueSize is cut a little past it.
RString GameDataArray::GetText() const
{
  if (ArrayTextOut)
  {
    AppendArrayText(*ArrayTextOut, _value);
    return RString();
  }
  ArrayTextBuilder builder;
  AppendArrayText(builder.text, _value);
  return RString(builder.text.c_str());
}

IDebugValue *GameDataArray::GetItem(int index) const
{
  if (index < 0 || index >= _value.Size()) return nullptr;
  GameData *data = _value[index].GetData();
  if (data) data->DebugAddRef();
  return data;
}

RString GameDataNil::GetText() const
{
  if (_type.IsAny()) return "any";
  // The registered records in registration order, then any others in set order.
  AutoArray<const GameTypeType *> order;
  for (const GameTypeType *t : GlobalGameState.GetTypeList())
    if (_type.Contains(t) && order.Find(t) < 0) order.Add(t);
  for (const GameTypeType *t : _type)
    if (order.Find(t) < 0) order.Add(t);

  std::string text;
  for (const GameTypeType *t : order)
  {
    if (!text.empty()) text += ' ';
    if (t == &GameTypeScalarRecord) text += "scalar";
    else if (t == &GameTypeBoolRecord) text += "bool";
    else if (t == &GameTypeArrayRecord) text += "array";
    else if (t == &GameTypeStringRecord) text += "string";
    else if (t == &GameTypeNothingRecord) text += "nothing";
    else text += Format("0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(t))).Data();
  }
  return RString(text.c_str());
}

// String built-ins: comparison, joining, case conversion, character codes,
// number parsing and the texts of values and types.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/utf16Text.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/mathRound.h"
#include <unordered_map>

namespace
{
// A string built from UTF-16 units: the empty value after EvalValueSize when
// its UTF-8 text would be longer than a built value may be.
GameValue &StringOfUnits(GameValue &result, GameState &state, const Utf16Units &units)
{
  if (!ValueSizeAllowed(state, Utf8Length(units.Data(), units.Size()))) return result = GameValue();
  return result = Utf16ToUtf8(units.Data(), units.Size());
}

GameValue &ConvertCase(GameValue &result, GameState &state, const GameValue &s, bool upper)
{
  RString text = s.GetString();
  if (text.IsEmpty()) return result = text;
  Utf16Units units;
  Utf8ToUtf16(text.Data(), text.GetLength(), units);
  MapCase(units, upper);
  return StringOfUnits(result, state, units);
}
} // namespace

// Equal ignoring the case of ASCII letters.
GameValue &StringEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return result = GameValue(AsciiCompareNoCase(a.GetString().Data(), b.GetString().Data()) == 0);
}

GameValue &StringNotEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return result = GameValue(AsciiCompareNoCase(a.GetString().Data(), b.GetString().Data()) != 0);
}

GameValue &StringPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  RString left = a.GetString(), right = b.GetString();
  if (!ValueSizeAllowed(state, static_cast<long long>(left.GetLength()) + right.GetLength()))
    return result = GameValue();
  return result = left + right;
}

GameValue &StringToUpper(GameValue &result, GameState &state, const GameValue &s)
{
  return ConvertCase(result, state, s, true);
}

GameValue &StringToLower(GameValue &result, GameState &state, const GameValue &s)
{
  return ConvertCase(result, state, s, false);
}

// One number per UTF-16 unit; a character outside the basic plane gives its
// two surrogates. Items of the same unit share one number (numbers are never
// changed in place), so the cost is one item handle a character.
GameValue &StringToArray(GameValue &result, GameState &state, const GameValue &s)
{
  RString text = s.GetString();
  Utf16Units units;
  Utf8ToUtf16(text.Data(), text.GetLength(), units);
  if (!ValueSizeAllowed(state, units.Size())) return result = GameValue();
  GameValue low[256];
  std::unordered_map<uint16_t, GameValue> high;
  auto *array = new GameDataArray();
  result = GameValue(array);
  GameArrayType &items = array->GetArray();
  items.Realloc(units.Size());
  for (uint16_t u : units)
  {
    GameValue &number = u < 256 ? low[u] : high[u];
    if (number.IsEmpty()) number = GameValue(float(u));
    items.Add(number);
  }
  return result;
}

// Every item is one UTF-16 unit: its number rounded as an index, low 16
// bits. The text ends at the first 0 unit.
GameValue &StringFromArray(GameValue &result, GameState &state, const GameValue &a)
{
  Utf16Units units;
  for (const GameValue &item : a.GetArray())
  {
    uint16_t u = static_cast<uint16_t>(RoundToInt(item.GetScalar()) & 0xFFFF);
    if (u == 0) break;
    units.Add(u);
  }
  return StringOfUnits(result, state, units);
}

// Leading blanks, a sign, digits with a point and an exponent; the first
// character that does not fit ends the number, and no number gives 0.
GameValue &StringParseNumber(GameValue &result, GameState &, const GameValue &s)
{
  int consumed = 0;
  double value = ScanDoublePrefix(s.GetString().Data(), consumed);
  return result = consumed ? DoubleToFloat(value) : 0.0f;
}

// An array's text stops growing past MaxValueSize, so a longer text is one
// that was cut.
GameValue &ValueStr(GameValue &result, GameState &state, const GameValue &v)
{
  RString text = v.GetText();
  if (!ValueSizeAllowed(state, text.GetLength())) return result = GameValue();
  return result = text;
}

GameValue &ValueTypeName(GameValue &result, GameState &state, const GameValue &v)
{
  return result = state.GetTypeNameText(v.GetType());
}

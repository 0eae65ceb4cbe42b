// a - b keeps the items of a, in their order, that equal no item of b as
// GameValue::IsEqualTo has it, whatever the kinds of items in either.
#include <cmath>
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameNamespace.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
using ArrayDifference = EvalTest;

GameValue ArrayOf(const std::vector<GameValue> &items)
{
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

// The rule itself, item by item.
std::vector<const GameData *> Expected(const GameArrayType &a, const GameArrayType &b)
{
  std::vector<const GameData *> kept;
  for (const GameValue &x : a)
  {
    bool equal = false;
    for (const GameValue &y : b) equal = equal || x.IsEqualTo(y);
    if (!equal) kept.push_back(x.GetData());
  }
  return kept;
}
} // namespace

TEST_F(ArrayDifference, ScriptCases)
{
  struct Case
  {
    const char *script, *text;
  } cases[] = {
    {"[1, 2, 2, 3, 1] - [2]", "[1,3,1]"},           // order and repeats kept
    {"[0, -0, 1] - [-0]", "[1]"},                   // 0 equals -0
    {"[1, \"1\", true] - [\"1\"]", "[1,true]"},     // a number is no string
    {"[true, false, 1] - [true]", "[false,1]"},     // nor a boolean
    {"[\"a\", \"A\", \"b\"] - [\"a\", \"b\"]", "[\"A\"]"},
    {"[[1], [1]] - [[1]]", "[[1],[1]]"},            // arrays never equal
    {"[{a}, {b}, {a }] - [{a}]", "[{b},{a }]"},     // code by its text
    {"[1, 2] - []", "[1,2]"},
    {"[] - [1]", "[]"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  }
  // Large arrays: every even number goes.
  EXPECT_STREQ(Eval("a = []; b = []; for \"_i\" from 0 to 19999 do { a set [_i, _i]; b set [_i, 2 * _i] }; "
                 "r = a - b; [count r, r select 0, r select 9999]")
                   .GetText(),
               "[10000,1,19999]");
}

// Every kind of item on both sides, one table against the rule.
TEST_F(ArrayDifference, AgreesWithTheItemByItemRule)
{
  Ref<GameDataCode> codeA = GlobalGameState.CompileCode("a", nullptr);
  Ref<GameDataCode> codeA2 = GlobalGameState.CompileCode("a", nullptr);
  Ref<GameDataCode> codeB = GlobalGameState.CompileCode("b", nullptr);
  GameDataNamespace other(nullptr, "");
  const std::vector<GameValue> items = {
    GameValue(0.0f),
    GameValue(-0.0f),
    GameValue(1.0f),
    GameValue(NAN),
    GameValue(INFINITY),
    GameValue(-INFINITY),
    GameValue("x"),
    GameValue("X"),
    GameValue(""),
    GameValue(true),
    GameValue(false),
    GameValue(new GameDataIf(true)),
    GameValue(new GameDataIf(false)),
    GameValue(new GameDataNil(GameScalar)),
    GameValue(new GameDataNil(GameString)),
    GameValue(),
    ArrayOf({}),
    ArrayOf({GameValue(1.0f)}),
    GameValue(codeA.GetRef()),
    GameValue(codeA2.GetRef()),
    GameValue(codeB.GetRef()),
    GameValue(&DefaultNamespace),
    GameValue(&other),
    GameValue(new GameDataSwitch(GameValue(1.0f))),
  };
  // b takes every subset of a sliding window of the items, a all items twice.
  std::vector<GameValue> twice = items;
  twice.insert(twice.end(), items.begin(), items.end());
  const GameValue a = ArrayOf(twice);
  for (size_t start = 0; start < items.size(); ++start)
    for (unsigned mask = 0; mask < 64; ++mask)
    {
      std::vector<GameValue> chosen;
      for (size_t k = 0; k < 6; ++k)
        if (mask >> k & 1) chosen.push_back(items[(start + k) % items.size()]);
      const GameValue b = ArrayOf(chosen);
      SCOPED_TRACE(b.GetText().Data());
      GameValue result;
      ArrayMinus(result, GlobalGameState, a, b);
      std::vector<const GameData *> got;
      for (const GameValue &item : result.GetArray()) got.push_back(item.GetData());
      ASSERT_EQ(got, Expected(a.GetArray(), b.GetArray()));
    }
}

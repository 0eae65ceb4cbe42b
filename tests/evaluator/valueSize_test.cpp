#include "engine/Evaluator/evalLimits.h"
#include "tests/evaluator/flowTest.h"
#include <new>
#include <string>

using ValueSizeTest = FlowEngineTest;

namespace
{
// A built-in past the limit gives the empty value; a variable given it
// reads as no value.
bool NoValue(const GameValue &v) { return v.IsEmpty() || v.IsNil(); }
} // namespace

// Scripts that keep doubling a value end with the value-size error once the
// next value would pass the limit (at 2^22 items or characters).
TEST_F(ValueSizeTest, DoublingStopsAtTheLimit)
{
  ASSERT_EQ(MaxValueSize, 4000000);
  const char *texts[] = {
    "a = [1]; for \"_i\" from 1 to 40 do {a = a + a}; count a",
    "a = [1]; n = 0; while {n < 40} do {a = a + a; n = n + 1}; count a",
    "s = \"a\"; for \"_i\" from 1 to 40 do {s = s + s}; 1",
    "s = \"a\"; n = 0; while {n < 40} do {s = s + s; n = n + 1}; 1",
  };
  for (const char *text : texts)
  {
    EXPECT_EQ(Run(text), "<null>") << text;
    EXPECT_EQ(Error(), EvalValueSize) << text;
    EXPECT_STREQ(EvalErrorName(Error()), "VALUE_SIZE");
    state.VarResetGlobals();
  }
}

// Every built-in that builds a value checks its size first and gives the
// empty value past the limit.
TEST_F(ValueSizeTest, BuiltInsRefuseValuesPastTheLimit)
{
  const char *texts[] = {
    "a = []; a resize 4000001",
    "a = []; a set [4000000, 1]",
    // U+0800 takes three bytes: 2^21 of them are 6,291,456 bytes.
    "a = [2048]; for \"_i\" from 1 to 21 do {a = a + a}; r = toString a",
    // Arrays sharing their items: 2^40 items, and a text far longer.
    "a = [1]; for \"_i\" from 1 to 40 do {a = [a, a]}; r = str a",
    "a = [1]; for \"_i\" from 1 to 40 do {a = [a, a]}; r = +a",
  };
  for (const char *text : texts)
  {
    state.EvaluateMultiple(text);
    EXPECT_EQ(Error(), EvalValueSize) << text;
    EXPECT_TRUE(NoValue(Global("r"))) << text;
    state.VarResetGlobals();
  }
  // A text from the host past the limit: its characters would be too many.
  state.VarSet("big", GameValue(RString(std::string(4000001, 'x').c_str())));
  state.EvaluateMultiple("r = toArray big");
  EXPECT_EQ(Error(), EvalValueSize);
  EXPECT_TRUE(NoValue(Global("r")));
  state.VarResetGlobals();
}

// A size that a script gives as a number is checked against the limit
// before it is rounded: past the range where rounding is exact (2^22) the
// number must not wrap to a smaller size or to a negative one. Every case
// leaves the array as it was.
TEST_F(ValueSizeTest, SizesAskedForAreCheckedBeforeTheyAreRounded)
{
  struct Case
  {
    const char *call; // applied to a = [1]
    EvalError error;
    const char *count; // of a afterwards
  } cases[] = {
    {"a resize 4000000", EvalOK, "4e+06"},
    {"a resize 4000000.5", EvalOK, "4e+06"}, // halves to even
    {"a resize 4000000.75", EvalValueSize, "1"},
    {"a resize 4194304", EvalValueSize, "1"},
    {"a resize 5000000", EvalValueSize, "1"},
    {"a resize 20000000", EvalValueSize, "1"},
    {"a resize 1e30", EvalValueSize, "1"},
    {"a resize -0.5", EvalOK, "0"},
    {"a resize -5000000", EvalDivZero, "1"},
    {"a resize -1e30", EvalDivZero, "1"},
    {"a set [3999999, 2]", EvalOK, "4e+06"},
    {"a set [3999999.5, 2]", EvalValueSize, "1"},
    {"a set [5000000, 2]", EvalValueSize, "1"},
    {"a set [20000000, 2]", EvalValueSize, "1"},
    {"a set [1e30, 2]", EvalValueSize, "1"},
    {"a set [-20000000, 2]", EvalDivZero, "1"},
  };
  for (const Case &c : cases)
  {
    const std::string text = std::string("a = [1]; ") + c.call;
    state.EvaluateMultiple(text.c_str());
    EXPECT_EQ(Error(), c.error) << c.call;
    EXPECT_EQ(Run("count a"), c.count) << c.call;
    state.VarResetGlobals();
  }
}

// Within the limit the same built-ins build their values.
TEST_F(ValueSizeTest, ValuesUpToTheLimitAreBuilt)
{
  const ResultCase cases[] = {
    // 2^20 units of three bytes: 3,145,728 bytes.
    {"a = [2048]; for \"_i\" from 1 to 20 do {a = a + a}; count toArray toString a", "1.04858e+06"},
    {"a = []; a resize 4000000; count a", "4e+06"},
    {"a = [1]; for \"_i\" from 1 to 16 do {a = [a, a]}; count (+a)", "2"},
    {"s = \"ab\"; for \"_i\" from 1 to 19 do {s = s + s}; count toArray s", "1.04858e+06"},
  };
  ExpectResults(cases);
}

namespace
{
GameValue &OutOfMemory(GameValue &, GameState &, const GameValue &) { throw std::bad_alloc(); }
} // namespace

// Memory that runs out while a built-in builds its value: the empty value
// and the value-size error, and the run goes on to its end.
TEST_F(ValueSizeTest, OutOfMemoryGivesTheEmptyValueAndTheError)
{
  state.NewFunction(GameFunction(GameAny, "exhaust", OutOfMemory, GameScalar));
  EXPECT_EQ(Run("r = exhaust 1; after = 2; isNil \"r\""), "<null>");
  EXPECT_EQ(Error(), EvalValueSize);
  EXPECT_TRUE(NoValue(Global("r")));
  EXPECT_EQ(Global("after").GetScalar(), 2.0f);
}

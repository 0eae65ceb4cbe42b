#include <string>
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/varName.h"
#include "tests/evaluator/evalTestUtil.h"

// Compiled code finds a global variable once per name and namespace table
// and keeps where it is; these runs move, drop and swap the variables under
// a kept place, which must then be found afresh.
namespace
{
class GlobalSlots : public EvalTest
{
protected:
  // Holds the record of "g", so that the place it keeps lives across
  // evaluations as it would in a long-lived code value.
  Ref<VarName> _g = InternName("g");
};

// Assignments of `count` globals v0, v1, ...: enough of them move every
// variable of the table to new buckets.
std::string ManyGlobals(int count)
{
  std::string text;
  for (int i = 0; i < count; ++i) text += "v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
  return text;
}
} // namespace

TEST_F(GlobalSlots, ReadAndWriteAfterTheTableGrowsInTheSameRun)
{
  // g is read and written before and after 600 new globals regrow the table.
  const std::string text = "g = 1; g = g + 1; call compile \"" + ManyGlobals(600) + "\"; g = g + 10; [g, v599]";
  const GameValue result = Eval(text.c_str());
  EXPECT_EQ(Error(), "OK");
  EXPECT_STREQ(result.GetText().Data(), "[12,599]");
  EXPECT_EQ(DefaultNamespace.GetVariables().Get("g")._value.GetScalar(), 12.0f);
}

TEST_F(GlobalSlots, AVariableGoneWithAResetIsNotReadThroughItsOldPlace)
{
  EXPECT_EQ(Eval("g = 5; g").GetScalar(), 5.0f);
  GlobalGameState.VarResetGlobals();
  EXPECT_TRUE(Eval("g").IsNil());
  EXPECT_EQ(Eval("g = 7; g = g + 1; g").GetScalar(), 8.0f);
  EXPECT_EQ(DefaultNamespace.GetVariables().Count(), 1);
}

TEST_F(GlobalSlots, VariablesRemovedSinceAMarkAreGone)
{
  Eval("h = 1");
  const AutoArray<int> mark = DefaultNamespace.GetVariables().BucketSizes();
  EXPECT_EQ(Eval("g = 3; g = g * 2; g").GetScalar(), 6.0f);
  ASSERT_TRUE(DefaultNamespace.GetVariables().RemoveAddedSince(mark));
  EXPECT_TRUE(Eval("g").IsNil());
  EXPECT_EQ(Eval("g = 4; g").GetScalar(), 4.0f);
}

TEST_F(GlobalSlots, EachNamespaceKeepsItsOwnVariable)
{
  GameDataNamespace first(nullptr, RString()), second(nullptr, RString());
  GlobalGameState.EvaluateMultiple("g = 1", DefaultEvalOptions, &first);
  GlobalGameState.EvaluateMultiple("g = 2", DefaultEvalOptions, &second);
  for (int round = 0; round < 3; ++round)
  {
    GlobalGameState.EvaluateMultiple("g = g + 10", DefaultEvalOptions, &first);
    EXPECT_EQ(GlobalGameState.EvaluateMultiple("g", DefaultEvalOptions, &second).GetScalar(), 2.0f);
  }
  EXPECT_EQ(GlobalGameState.EvaluateMultiple("g", DefaultEvalOptions, &first).GetScalar(), 31.0f);
  EXPECT_TRUE(Eval("g").IsNil());
  EXPECT_EQ(Error(), "OK");
}

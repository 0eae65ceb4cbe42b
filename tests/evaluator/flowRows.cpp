/*
 * Equips a test engine with the language's control-flow rows and a few small rows of its own for
 * comparing numbers and handling arrays. The fixture's constructor registers them, Run evaluates a
 * program on that engine, and TearDown checks that the evaluation left nothing bound. A row's
 * declared operand types decide whether its callback runs, so the callbacks here read their
 * operands without checking types.
 */
#include "tests/evaluator/flowRows.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/gameData.h"

namespace
{
// Callbacks write their result into r and return that same reference.
GameValue &Less(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetScalar() < b.GetScalar());
}
GameValue &Greater(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetScalar() > b.GetScalar());
}
GameValue &Select(GameValue &r, GameState &, const GameValue &a, const GameValue &i)
{
  const GameArrayType &items = a.GetArray();
  // The cast drops the fraction, so 1.9 picks item 1 and -0.5 picks item 0. An index outside the
  // array gives the empty value, not an error.
  int index = static_cast<int>(i.GetScalar());
  return r = index >= 0 && index < items.Size() ? items[index] : GameValue();
}
// array set [index, value]: in place, growing the array as needed.
GameValue &Set(GameValue &r, GameState &, const GameValue &a, const GameValue &pair)
{
  // Reaches the array through the value's data, because the change must land in the array that the
  // variable holds and not in a copy.
  GameArrayType &items = a.GetData()->GetArray();
  int index = static_cast<int>(pair.GetArray()[0].GetScalar());
  // For index 5 in an array of 2 items the size becomes 6. An index inside the array leaves the
  // size alone.
  if (index >= items.Size()) items.Resize(index + 1);
  items[index] = pair.GetArray()[1];
  return r = GameValue();
}
GameValue &CountItems(GameValue &r, GameState &, const GameValue &a)
{
  return r = static_cast<float>(a.GetArray().Size());
}
// The debug name of the frame that runs it.
GameValue &FrameName(GameValue &r, GameState &state)
{
  // Needs a bound machine, which is there while a script runs. Inside "call {frameName}" the top
  // frame is the one of the called code.
  return r = GameValue(state.GetVMContext()->TopFrame()->_debugName);
}
} // namespace

void RegisterFlowRows(GameState &state)
{
  const GameType scalar = GameScalar, code = GameCode;
  state.NewOperator(GameOperator(GameScalar, "count", 4, FlowCount, code, GameArray));
  state.NewOperator(GameOperator(GameNothing, "forEach", 4, FlowForEach, code, GameArray));
  // Rows may share a name and are told apart by operand types: "then" takes either one code or an
  // array of codes, and "do" is chosen by what stands on its left.
  state.NewOperator(GameOperator(GameAny, "then", 4, FlowThenCode, GameIf, code));
  state.NewOperator(GameOperator(GameAny, "then", 4, FlowThenArray, GameIf, GameArray));
  // The number is the priority. At 5, "else" binds before "then" at 4, so "if c then {1} else {2}"
  // first makes the array [{1}, {2}] and hands that to "then".
  state.NewOperator(GameOperator(GameArray, "else", 5, FlowElse, code, code));
  state.NewOperator(GameOperator(GameNothing, "do", 4, FlowWhileDo, GameWhile, code));
  state.NewOperator(GameOperator(GameNothing, "do", 4, IntroWithDo, GameWith, code));
  state.NewOperator(GameOperator(GameAny, "exitWith", 4, FlowExitWith, GameIf, code));
  state.NewOperator(GameOperator(GameAny, "call", 4, FlowCallWithArgs, GameVoid, code));
  // Each of these takes the loop value and gives it on, so "from 2 to 6 step 2" chains left to
  // right at equal priority until "do" runs it.
  state.NewOperator(GameOperator(GameFor, "from", 4, FlowFrom, GameFor, scalar));
  state.NewOperator(GameOperator(GameFor, "to", 4, FlowTo, GameFor, scalar));
  state.NewOperator(GameOperator(GameFor, "step", 4, FlowStep, GameFor, scalar));
  state.NewOperator(GameOperator(GameAny, "do", 4, FlowForDo, GameFor, code));
  // "case" gives a switch value, so "case 1: {10}" is this operator with the case on its left and
  // the code on its right.
  state.NewOperator(GameOperator(GameNothing, ":", 4, FlowColon, GameSwitch, code));
  state.NewOperator(GameOperator(GameAny, "do", 4, FlowSwitchDo, GameSwitch, code));
  state.NewOperator(GameOperator(GameAny, "catch", 4, FlowCatch, GameException, code));
  state.NewOperator(GameOperator(GameNothing, "setVariable", 4, IntroSetVariable, GameNamespace, GameArray));
  state.NewOperator(GameOperator(GameVoid, "getVariable", 4, IntroGetVariable, GameNamespace, GameString));

  state.NewFunction(GameFunction(GameAny, "call", FlowCall, code));
  state.NewFunction(GameFunction(GameNothing, "comment", IntroComment, GameString));
  state.NewFunction(GameFunction(GameNothing, "private", IntroPrivate, GameStringOrArray));
  state.NewFunction(GameFunction(GameIf, "if", FlowIf, GameBool));
  state.NewFunction(GameFunction(GameWhile, "while", FlowWhile, code));
  state.NewFunction(GameFunction(GameWith, "with", IntroWith, GameNamespace));
  state.NewFunction(GameFunction(GameBool, "assert", IntroAssert, GameBool));
  state.NewFunction(GameFunction(GameNothing, "echo", IntroEcho, GameString));
  state.NewFunction(GameFunction(GameBool, "isNil", IntroIsNil, GameCodeOrString));
  // The string form names the loop variable; the array form carries the start, condition and
  // update codes.
  state.NewFunction(GameFunction(GameFor, "for", FlowForString, GameString));
  state.NewFunction(GameFunction(GameFor, "for", FlowForArray, GameArray));
  state.NewFunction(GameFunction(GameSwitch, "switch", FlowSwitch, GameAny));
  state.NewFunction(GameFunction(GameSwitch, "case", FlowCase, GameAny));
  state.NewFunction(GameFunction(GameNothing, "default", FlowDefault, code));
  state.NewFunction(GameFunction(GameNothing, "scopeName", FlowScopeName, GameString));
  state.NewFunction(GameFunction(GameNothing, "breakTo", FlowBreakTo, GameString));
  state.NewFunction(GameFunction(GameNothing, "breakOut", FlowBreakOut, GameString));
  // Gives the exception value that "catch" above needs as its left operand.
  state.NewFunction(GameFunction(GameException, "try", FlowTry, code));
  state.NewFunction(GameFunction(GameNothing, "throw", FlowThrow, GameAny));
  state.NewFunction(GameFunction(code, "compile", IntroCompile, GameString));
  state.NewFunction(GameFunction(GameNothing, "waitUntil", FlowWaitUntil, code));
  state.NewFunction(GameFunction(GameNothing, "scriptName", IntroScriptName, GameString));
  state.NewNularOperator(GameNular(GameNothing, "halt", IntroHalt));

  // Priority 3 lies below "select", so "a select 0 < 3" compares the selected item.
  state.NewOperator(GameOperator(GameBool, "<", 3, Less, scalar, scalar));
  state.NewOperator(GameOperator(GameBool, ">", 3, Greater, scalar, scalar));
  state.NewOperator(GameOperator(GameVoid, "select", 4, Select, GameArray, scalar));
  state.NewOperator(GameOperator(GameNothing, "set", 4, Set, GameArray, GameArray));
  state.NewFunction(GameFunction(scalar, "count", CountItems, GameArray));
  state.NewNularOperator(GameNular(GameString, "frameName", FrameName));
}

FlowEngineTest::FlowEngineTest()
{
  // Where two rows take the same operands the one registered first is used, so the flow rows go in
  // ahead of the test rows.
  RegisterFlowRows(state);
  RegisterTestRows(state);
}

void FlowEngineTest::TearDown()
{
  // These hold after failed runs too: an error must still unwind every context and unbind the
  // namespace and the machine.
  EXPECT_EQ(state.GetContextDepth(), 1);
  EXPECT_EQ(state.GetGlobalVariables(), nullptr);
  EXPECT_EQ(state.GetVMContext(), nullptr);
  state.VarResetGlobals();
}

// An error does not show in the returned text by itself; tests ask Error() for it. The copy into
// std::string is made while the temporary text still lives.
std::string FlowEngineTest::Run(const char *text) { return state.EvaluateMultiple(text).GetText().Data(); }

#include "tests/evaluator/flowTest.h"
#include "tests/evaluator/watchedOrNot.h"
#include "tests/evaluator/evalTestUtil.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameData.h"
#include "essentials/Memory/memoryBudget.h"
#include <string>
#include <vector>

using FlowTest = FlowEngineTest;

namespace
{
struct ErrorCase
{
  const char *text;
  EvalError error;
};
} // namespace

TEST_F(FlowTest, Results)
{
  const ResultCase cases[] = {
    {"if true then [{1}, {2}]", "1"},
    {"if false then [{1}, {2}]", "2"},
    {"if (1 > 2) then {1} else {2}", "2"},
    {"x = 0; if false then {x = 1}", "<null>"},
    {"{1} else {2}", "[{1},{2}]"},
    // A nil operand: the row is not run, no frame is pushed.
    {"x = 0; nil then {x = 1}; x", "0"},
    {"[1, 2] call {(_this select 0) + (_this select 1)}", "3"},
    // call without arguments has no "_this" of its own.
    {"[5] call {call {_this select 0}}", "5"},
    {"call {isNil \"_this\"}", "true"},
    {"call {if true exitWith {7}; 8}", "7"},
    {"call {if false exitWith {7}; 8}", "8"},
    // from, to and step fill the construct left to right.
    {"s = 0; for \"_i\" from 2 to 6 step 2 do {s = s * 10 + _i}; s", "246"},
    {"waitUntil {true}", "true"},
    {"try {throw 5; x = 1} catch {_exception + 1}", "6"},
    {"try {7} catch {8}", "7"},
    {"try {call {call {throw 3}}} catch {_exception * 10}", "30"},
    // A throw inside a catch code reaches the next try out.
    {"try {try {throw 1} catch {throw (_exception + 1)}} catch {_exception * 10}", "20"},
  };
  ExpectResults(cases);
}

// "if" of a plain bool runs its row's kernel: the shared if value that the
// row's callback gives, the same object; any other argument takes the row's
// own way, with its errors.
TEST_F(FlowTest, IfOfAPlainBoolGivesTheRowsOwnValue)
{
  const GameFunctionGroup *group = state.FindFunction("if");
  ASSERT_TRUE(group);
  ASSERT_TRUE(group->BoolArg());
  const GameFunction *row = group->Choose(GameBool);
  ASSERT_TRUE(row);
  for (bool condition : {false, true})
  {
    GameValue expected;
    row->_callback->Call(expected, state, GameValue(condition));
    const GameValue got = state.EvaluateMultiple(condition ? "if true" : "if false");
    EXPECT_EQ(got.GetData(), expected.GetData()) << condition;
    EXPECT_TRUE(got.GetType() == GameIf) << condition;
  }
  const ResultCase cases[] = {
    {"[if true, if false, if (1 < 2), if !true]", "[true,false,true,false]"},
    {"n = 0; for \"_i\" from 1 to 9 do { if (_i % 3 == 0) then { n = n + 1 } }; n", "3"},
  };
  ExpectResults(cases);
  for (const char *text : {"if 1", "if \"a\"", "if (if true)", "if [true]"})
  {
    state.EvaluateMultiple(text);
    EXPECT_EQ(Error(), EvalType) << text;
  }
}

// The values of if and else stand on their own: each pair is the holder's
// to change, and an if value keeps its condition whatever comes after.
TEST_F(FlowTest, IfAndElseValuesStandOnTheirOwn)
{
  const ResultCase cases[] = {
    {"a = if true; b = if false; x = {1} else {2}; [a, b, if false then x, count x]", "[true,false,2,2]"},
    {"x = {1} else {2}; x set [0, {3}]; y = {1} else {2}; [if true then x, if true then y]", "[3,1]"},
    {"c = if (1 < 2); d = if (2 < 1); [c then {1}, d then {2}, c then {3}]", "[1,<null>,3]"},
  };
  ExpectResults(cases);
}

// A pair of codes holds the memory budget while it lives and gives all of it
// back, whether it was made anew or from one that a "then" let go of: what a
// run leaves held is the same after ten passes as after a thousand.
TEST_F(FlowTest, PairsOfCodesHoldTheBudgetOnlyWhileTheyLive)
{
  const char *loops[] = {
    "for \"_i\" from 1 to PASSES do { if (_i % 2 == 0) then {1} else {2} }",
    "x = {1} else {2}; for \"_i\" from 1 to PASSES do { if (_i < 0) then x }",
    "for \"_i\" from 1 to PASSES do { call { if true then [{1}, {2}] } }",
    // Pairs that outlive their pass, let go of by the next one.
    "a = [0]; for \"_i\" from 1 to PASSES do { if true then {1} else {2}; a set [0, {1} else {2}] }",
    "a = [0]; for \"_i\" from 1 to PASSES do { a set [0, {1} else {2}]; if false then (a select 0) }",
    "f = { if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)} }; "
    "for \"_i\" from 1 to PASSES do { 4 call f }",
  };
  MemoryBudget budget(1LL << 30);
  for (const char *loop : loops)
  {
    // What a run with that many passes leaves held.
    auto heldAfter = [&](const char *passes) {
      std::string text = loop;
      text.replace(text.find("PASSES"), 6, passes);
      const long long before = budget.Held();
      Run(text.c_str());
      EXPECT_EQ(Error(), EvalOK) << text;
      state.VarResetGlobals();
      return budget.Held() - before;
    };
    heldAfter("1000"); // the first run may make room that stays
    EXPECT_EQ(heldAfter("10"), heldAfter("1000")) << loop;
  }
}

// Frames come and go all the time and are made again from the ones that
// went: each still begins with its own name and with no variables and no
// scope name of the frames before it.
TEST_F(FlowTest, EachFrameBeginsWithNothingOfTheFramesBefore)
{
  const ResultCase cases[] = {
    {"call { _v = 1 }; call { isNil \"_v\" }", "true"},
    {"if true then { _u = 1 }; if true then { isNil \"_u\" }", "true"},
    // More variables than a frame holds in itself.
    {"call { _a1 = 1; _a2 = 2; _a3 = 3; _a4 = 4; _a5 = 5 }; call { [isNil \"_a1\", isNil \"_a5\"] }",
     "[true,true]"},
    {"for \"_i\" from 1 to 2 do { _w = _i }; call { [isNil \"_w\", isNil \"_i\"] }", "[true,true]"},
    {"f = { _this }; [1 call f, 2 call f, call { isNil \"_this\" }]", "[1,2,true]"},
    // A second name would be refused in the same frame.
    {"call { scopeName \"s\" }; call { scopeName \"t\"; 1 }", "1"},
    {"[call { frameName }, if true then { frameName }, if false then {0} else { frameName }, call { frameName }]",
     "[\"Call body\",\"If-Then body\",\"If-Else body\",\"Call body\"]"},
  };
  ExpectResults(cases);
}

// A run that fails deep in call and then frames ends their contexts with
// the error in them; the frames kept for reuse hold nothing of it.
TEST_F(FlowTest, FramesOfAFailedRunAreMadeAgainClean)
{
  state.EvaluateMultiple("g = {if (_this > 0) then {(_this - 1) call g} else {if true then [{1}, 2]}}; 5 call g");
  EXPECT_EQ(Error(), EvalType);
  // More frames than are kept, so that every kept one is made again.
  const Ref<GameDataCode> code = state.CompileCode("1", nullptr);
  std::vector<Ref<CallStackItemData>> made;
  for (int i = 0; i < 100; ++i)
  {
    made.push_back(CallStackItemData::Make(FrameOrigin::Bottom(state), "", code));
    EXPECT_TRUE(made.back()->_context.IsClean()) << i;
    EXPECT_EQ(made.back()->_context._localVariables, &made.back()->_vars) << i;
  }
  made.clear();
  EXPECT_EQ(Run("h = {if (_this < 2) then {_this} else {((_this - 1) call h) + ((_this - 2) call h)}}; 10 call h"),
            "55");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_TRUE(state.GetLastErrorText().IsEmpty());
}

// A break ends the construct that was running in the frame that takes it,
// whose value takes that construct's place among the values before it.
TEST_F(FlowTest, ABreakValueTakesThePlaceOfTheRunningConstruct)
{
  const ResultCase cases[] = {
    {"[1, 2, call { scopeName \"a\"; [3, call { breakTo \"a\"; 4 }] }]", "[1,2,[3,<null>]]"},
    {"[1, call { scopeName \"a\"; [2, 3, {breakTo \"a\"} forEach [1, 2]] }]", "[1,[2,3,<null>]]"},
    {"[1, 2 + (call { if true exitWith {5}; 0 })]", "[1,7]"},
    {"[1, for \"_i\" from 1 to 3 do { if (_i == 2) exitWith {[_i]} }, 4]", "[1,[2],4]"},
  };
  ExpectResults(cases);
}

TEST_F(FlowTest, Errors)
{
  const ErrorCase cases[] = {
    {"if true then [{1}]", EvalDim},
    {"if false then [{1}, {2}, {3}]", EvalDim},
    {"if true then [{1}, 2]", EvalType},
    {"if false then [1, {2}]", EvalType},
    {"for [{1}, {2}] do {}", EvalDim},
    {"for [{1}, 2, {3}] do {}", EvalType},
    {"throw 3", EvalUnhandledException},
    {"call {scopeName \"a\"; scopeName \"b\"}", EvalScopeNameDefinedTwice},
  };
  for (const ErrorCase &c : cases)
  {
    state.EvaluateMultiple(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
  }
  // A bad for array gives no construct, so no frame runs.
  Run("x = 0; for [{x = 1}, {true}] do {x = 2}");
  EXPECT_EQ(Error(), EvalDim);
  EXPECT_EQ(Global("x").GetScalar(), 0.0f);
}

// A nil of type CODE (what "compile" of a nil gives) holds no code: as an
// item of a pair or of a for array it runs as an empty code would.
TEST_F(FlowTest, ANilCodeItemRunsAsAnEmptyCode)
{
  const char *const cases[][2] = {
    {"x = [compile a, {1}]; [if true then x, if false then x]", "x = [{}, {1}]; [if true then x, if false then x]"},
    {"if true then [{1}, compile a]", "if true then [{1}, {}]"},
    {"n = 0; for [compile a, {n = n + 1; n < 3}, {}] do {}; n", "n = 0; for [{}, {n = n + 1; n < 3}, {}] do {}; n"},
    {"n = 0; for [{}, {n = n + 1; n < 3}, compile a] do {n = n * 2}; n",
     "n = 0; for [{}, {n = n + 1; n < 3}, {}] do {n = n * 2}; n"},
    {"n = 0; for [{n = 5}, compile a, {}] do {n = 9}; n", "n = 0; for [{n = 5}, {}, {}] do {n = 9}; n"},
  };
  for (const auto &c : cases)
  {
    const std::string empty = Run(c[1]);
    const EvalError emptyError = Error();
    EXPECT_EQ(Run(c[0]), empty) << c[0];
    EXPECT_EQ(Error(), emptyError) << c[0];
  }
  EXPECT_EQ(Run("x = [compile a, {1}]; [if true then x, if false then x]"), "[<null>,1]");
  // The condition counts 1, the body doubles to 2, the condition counts 3
  // and fails.
  EXPECT_EQ(Run("n = 0; for [{}, {n = n + 1; n < 3}, compile a] do {n = n * 2}; n"), "3");
}

TEST_F(FlowTest, FrameNames)
{
  GameDataNamespace other(&state, "other");
  state.VarSet("ns", GameValue(&other));
  const ResultCase cases[] = {
    {"frameName", "\"Expression evaluation\""},
    {"call {frameName}", "\"Call body\""},
    {"[1] call {frameName}", "\"Call body\""},
    {"if true then {frameName}", "\"If-Then body\""},
    {"if true then [{frameName}, {1}]", "\"If-Then body\""},
    {"if false then [{1}, {frameName}]", "\"If-Else body\""},
    {"{frameName} forEach [1]", "\"ForEach body\""},
    {"{n = frameName; true} count [1]; n", "\"Count body\""},
    {"while {n = frameName; false} do {}; n", "\"While condition\""},
    {"i = 0; while {i = i + 1; i < 2} do {frameName}", "\"While body\""},
    {"for \"_i\" from 1 to 1 do {frameName}", "\"For body (BASIC)\""},
    {"for [{}, {n = frameName; false}, {}] do {}; n", "\"For condition (C)\""},
    {"for [{_i = 0}, {_i < 1}, {_i = 1}] do {frameName}", "\"For body (C)\""},
    {"for [{_i = 0}, {_i < 1}, {_i = 1; n = frameName}] do {}; n", "\"For update (C)\""},
    {"try {frameName} catch {}", "\"Try body\""},
    {"try {throw 1} catch {frameName}", "\"Catch body\""},
    {"switch (1) do {case 1: {frameName}}", "\"Switch case\""},
    {"switch (1) do {n = frameName}; n", "\"Switch body\""},
    {"call {if true exitWith {frameName}}", "\"ExitWith body\""},
    {"waitUntil {n = frameName; true}; n", "\"WaitUntil condition\""},
    {"with ns do {frameName}", "\"With body\""},
  };
  ExpectResults(cases);
  state.VarSet("ns", GameValue());
}

TEST_F(FlowTest, Switch)
{
  const ResultCase cases[] = {
    {"switch (2) do {case 1: {10}; case 2: {20}; case 3: {30}}", "20"},
    {"switch (3) do {case 1: {10}; case 2: {20}}", "<null>"},
    {"switch (3) do {case 1: {10}; default {30}}", "30"},
    {"switch (1) do {default {30}; case 1: {10}}", "10"},
    // A matching case without a colon leaves the match to the next colon.
    {"switch (1) do {case 1; case 2: {20}; case 3: {30}}", "20"},
    // The first colon after a match leaves the block at once.
    {"x = 0; r = switch (2) do {case 2: {20}; x = 1; case 2: {21}}; [r, x]", "[20,0]"},
    // Strings match exactly.
    {"switch (\"a\") do {case \"A\": {1}; case \"a\": {2}}", "2"},
    // Outside a switch block, case and default give the empty value.
    {"case 1", "<null>"},
    {"default {1}", "<null>"},
    {"call {case 1}", "<null>"},
    {"x = 0; (switch 1) : {x = 1}; x", "0"},
  };
  ExpectResults(cases);
}

TEST_F(FlowTest, BreaksAndScopes)
{
  // breakTo continues in the named frame; the construct that was running
  // there ends with the empty value.
  EXPECT_EQ(Run("call {scopeName \"a\"; r = call {breakTo \"a\"; 1}; x = 2; r}"), "<null>");
  EXPECT_EQ(Global("x").GetScalar(), 2.0f);
  // breakOut leaves the named frame too.
  EXPECT_EQ(Run("call {scopeName \"a\"; call {breakOut \"a\"; 1}; y = 2}; 5"), "5");
  EXPECT_TRUE(Global("y").IsNil());
  // Scope names compare ignoring case.
  EXPECT_EQ(Run("call {scopeName \"Outer\"; call {breakOut \"OUTER\"}; z = 1}; 6"), "6");
  EXPECT_TRUE(Global("z").IsNil());
  EXPECT_EQ(Error(), EvalOK);
  // A scope that no frame carries ends the run quietly.
  for (const char *text : {"call {breakOut \"nowhere\"; w = 1}; w = 2", "call {breakTo \"nowhere\"; w = 1}; w = 2"})
  {
    EXPECT_EQ(Run(text), "<null>") << text;
    EXPECT_EQ(Error(), EvalOK) << text;
    EXPECT_TRUE(Global("w").IsNil()) << text;
  }
  Run("call {scopeName \"a\"; scopeName \"A\"}");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(FlowTest, UnhandledExceptionCarriesTheValue)
{
  ScopedLocalize texts;
  texts.texts["STR_EVAL_UNHANDLED_EXCEPTION"] = "%s";
  state.EvaluateMultiple("try {throw 1} catch {throw \"again\"}");
  EXPECT_EQ(Error(), EvalUnhandledException);
  EXPECT_STREQ(state.GetLastErrorText(), "\"again\"");
}

// Recursion that script text controls ends with the depth-limit errors.
TEST_F(FlowTest, RecursionEndsAtTheDepthLimits)
{
  const ErrorCase cases[] = {
    {"f = {call f}; call f", EvalFrameDepth},
    {"f = {[1] call f}; call f", EvalFrameDepth},
    {"f = {isNil f}; isNil f", EvalEvaluationDepth},
  };
  for (const ErrorCase &c : cases)
  {
    state.EvaluateMultiple(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
    state.VarResetGlobals();
  }
}

// "if", "then", "else" and "call" run together or one by one give the same:
// the same value, error and error position, a break's value in the place of
// the "then", the depth limit at the same instruction.
TEST_F(WatchedOrNot, FlowRowsGiveTheSameRunTogetherOrOneByOne)
{
  const ResultCase results[] = {
    {"[if (1 < 2) then {1} else {2}, if (1 > 2) then {1} else {2}]", "[1,2]"},
    {"x = {1} else {2}; [if true then x, if false then x, count x]", "[1,2,2]"},
    {"f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; 10 call f", "55"},
    {"[1, call { scopeName \"a\"; [2, if true then {breakTo \"a\"; 4} else {0}, 3] }]", "[1,[2,<null>,3]]"},
    {"[1, call { scopeName \"a\"; [2, if false then {0} else {breakTo \"a\"; 4}, 3] }]", "[1,[2,<null>,3]]"},
    {"[if false then {frameName} else {frameName}, if true then {frameName} else {0}]",
     "[\"If-Else body\",\"If-Then body\"]"},
    {"x = if true then {5} else {6}; y = if false then {5}; [x, y, if true then {7}, 8]", "[5,<null>,7,8]"},
    {"c = true; x = {1}; [if c then x, if c then x else {2}, if c then {1} else {2}]", "[1,1,1]"},
    {"[1, call { scopeName \"a\"; [2, if true then {breakTo \"a\"; 4}, 3] }]", "[1,[2,<null>,3]]"},
    {"if true then {if false then {1} else {if true then {2}}} else {3}", "2"},
  };
  const char *texts[] = {
    "if true then {1} else 2",
    "if false then 1 else {2}",
    "if a then {1} else {2}",
    "(1 < 2) then {1} else {2}",
    "if true then {1} else {2} else {3}",
    "if true then {1 + \"a\"} else {0}",
    "if false then {0} else {[1] select \"a\"}",
    "f = {if true then {call f} else {0}}; call f",
    "f = {if false then {0} else {call f}}; call f",
    "[if true then [{1}, {2}], if false then ({1} else {2}), {3} else {4}]",
    // The other rows on a code.
    "[if true then {frameName}, if false then {1}, a then {1}, 1 then {1}]",
    "[[1, 2] call {_this}, a call {1}, 3 call {_this + 1}, 1 call {_this + \"a\"}]",
    "f = {_this call f}; 1 call f",
    "f = {if true then {1 call f}}; 1 call f",
    "{1} else {2} else {3}",
    "[if (1 < 2) then 5, if 1 then {1}, if true then {1} else {2} + 1, if false then {1} else 2]",
    "f = {if true then {call f}}; call f",
    "f = {if (count [1] > 0) then {call f} else {0}}; call f",
  };
  ExpectTheSame(results, texts);
}

// A variable that constant operands follow in a code (`_this < 2`, `_x % 3
// == 0`) is read by their operators at once where nothing watches: the
// same values, the variable keeping its number also where nothing else
// holds it, and, where it holds no plain number or an operator has no
// kernel, the same error at the same instruction.
TEST_F(WatchedOrNot, AVariableThatConstantOperandsFollowGivesTheSame)
{
  const ResultCase results[] = {
    {"f = {_x = 2 + 3; [_x - 1, _x, _x * 2 + 1, _x]}; call f", "[4,5,11,5]"},
    {"f = {_x = 2 + 3; [_x < 6, _x % 3 == 2, _x >= 5 + 1, _x]}; call f", "[true,true,false,5]"},
    {"f = {[_this - 1, _this, _this - 2]}; a = 5; [a call f, a, a call f]", "[[4,5,3],5,[4,5,3]]"},
    {"g = 7; f = {[g % 4, g - 1 - 1, g]}; call f", "[3,5,7]"},
    {"f = {_x = 9; call {_x = 4; [_x / 2, _x]}}; call f", "[2,4]"},
    {"n = 0; for \"_j\" from 1 to 9 do { if (_j % 3 == 0) then { n = n + _j } }; n", "18"},
    {"f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; [7 call f, 1 call f]",
     "[13,1]"},
  };
  const char *texts[] = {
    "f = {_s = \"ab\"; [_s - 1]}; call f",
    "f = {_b = true; [1, _b + 1 < 2]}; call f",
    "f = {[_u - 1, 2]}; call f",
    "f = {_x = 4; [_x / 0 + 1]}; call f",
    "f = {_x = 4; [(_x - 4) % 0 * 2]}; call f",
    "f = {_x = 1; [_x atan2 1 + 5, _x]}; call f",
    "f = {_x = [1]; [_x - 1]}; call f",
    "f = {[nil - 1]}; call f",
  };
  ExpectTheSame(results, texts);
  EXPECT_EQ(Evaluate(texts[3], false).error, EvalDivZero);
}

// An operation whose operands are a variable and a variable or constant,
// assigned to one of the two variables (`_s = _s + _i`), gives the same
// watched or not: the number changes in place only where the variable
// holds it alone, so that variables sharing it, constants and callers'
// arguments keep theirs; the rest, with the same errors, where it does not
// apply. The least memory budget is the same too.
TEST_F(WatchedOrNot, AVariableUpdatedFromItsOwnNumberGivesTheSame)
{
  const ResultCase results[] = {
    {"f = {_s = 0; for \"_i\" from 1 to 4 do {_s = _s + _i}; _s}; [call f, call f]", "[10,10]"},
    {"f = {_n = 0; for \"_j\" from 1 to 3 do {_n = _n + 1}; _n}; [call f, call f]", "[3,3]"},
    {"s = 0; for \"_i\" from 1 to 4 do {s = s + _i}; s", "10"},
    {"f = {_a = 1 + 1; _b = _a; _a = _a + 1; [_a, _b]}; call f", "[3,2]"},
    {"f = {_s = 1 + 2; _s = _s + _s; _s}; call f", "6"},
    {"f = {_s = 1 + 0; _t = 5 + 0; _s = _t - _s; [_s, _t]}; call f", "[4,5]"},
    {"f = {_a = 1 + 0; _b = 2 + 0; _c = 0 + 0; _c = _a + _b; [_a, _b, _c]}; call f", "[1,2,3]"},
    {"f = {_this = _this * 3; _this}; a = 1 + 1; [a call f, (1 + 1) call f, a]", "[6,6,2]"},
    {"f = {_x = 2 + 0; _x = _x < 3; _x}; call f", "true"},
  };
  const char *texts[] = {
    "f = {_x = 1 + 0; _x = _x / 0; _x}; call f",
    "f = {_x = _x + 1; _x}; call f",
    "f = {_b = true; _b = _b + 1; _b}; call f",
    "f = {_s = \"a\"; _s = _s + \"b\"; _s}; call f",
    "f = {_x = 1 + 0; _x = _x atan2 1; _x}; call f",
  };
  ExpectTheSame(results, texts);
  EXPECT_EQ(Evaluate(texts[0], false).error, EvalDivZero);
  const char *loop = "r = call {_s = 0; for \"_i\" from 1 to 30 do {_s = _s + _i; _t = [_s]}; _s}";
  EXPECT_EQ(LeastBudget(loop, false), LeastBudget(loop, true));
}

// A call's argument is its frame's own "_this", watched or not: it hides an
// outer "_this" while the frame runs and is gone after it, the caller's
// variable keeps its value (an array stays shared), and a call without
// an argument sees the "_this" of the frame that calls.
TEST_F(WatchedOrNot, ACallBindsItsArgumentForItsFrameOnly)
{
  const ResultCase results[] = {
    {"x = 5; y = x call {_this + 1}; [x, y]", "[5,6]"},
    {"x = [1]; x call {_this set [0, 2]}; x", "[2]"},
    {"7 call {[3 call {_this}, _this]}", "[3,7]"},
    {"f = {_this call {_this * 2}}; [4 call f, 5 call {[_this, 6 call {_this}, _this]}]", "[8,[5,6,5]]"},
    {"[1 call {call {_this}}, 2 call {call {call {_this + 1}}}]", "[1,3]"},
    {"f = {if (_this > 0) then {(_this - 1) call f} else {_this}}; [3 call f, 0 call f]", "[0,0]"},
  };
  ExpectTheSame(results);
}

namespace
{
GameValue &FirstMark(GameValue &result, GameState &, const GameValue &, const GameValue &)
{
  return result = GameValue("first");
}
void SecondMarkInPlace(GameState &, GameValue &left, const GameValue &) { left = GameValue("second"); }
GameValue &SecondMark(GameValue &result, GameState &state, const GameValue &left, const GameValue &right)
{
  result = left;
  SecondMarkInPlace(state, result, right);
  return result;
}
} // namespace

// An operator on a code takes the first row registered that takes its
// operands, with an in-place kernel or without, also where the rows came
// after the operator first ran: a string and a number take rows of their
// own without a kernel, an if value and a code the last row, which has one
// and takes any left operand.
TEST_F(WatchedOrNot, AnOperatorOnACodeTakesTheFirstRowThatTakesItsOperands)
{
  state.NewOperator(GameOperator(GameString, "mark", 4, FirstMark, GameString, GameCode));
  const char *marks = "[1 mark {0}, (if true) mark {0}, \"s\" mark {0}, {1} mark {0}]";
  const Outcome before = Evaluate(marks, false);
  EXPECT_EQ(before, Evaluate(marks, true));
  EXPECT_NE(before.error, EvalOK);
  state.NewOperator(GameOperator(GameString, "mark", 4, FirstMark, GameScalar, GameCode));
  state.NewOperator(
    GameOperator(GameString, "mark", 4, SecondMark, GameAny, GameCode).WithKernel(InPlaceKernel{SecondMarkInPlace}));
  const Outcome after = Evaluate(marks, false);
  EXPECT_EQ(after, Evaluate(marks, true));
  EXPECT_EQ(after.result, "[\"first\",\"second\",\"first\",\"second\"]");
  EXPECT_EQ(after.error, EvalOK);
}

namespace
{
GameValue &One(GameValue &result, GameState &, const GameValue &) { return result = 1.0f; }
GameValue &Two(GameValue &result, GameState &, const GameValue &) { return result = 2.0f; }
GameValue &Three(GameValue &result, GameState &, const GameValue &) { return result = 3.0f; }
float ThreeOf(GameState &, float) { return 3.0f; }
GameValue &TwoOfPair(GameValue &result, GameState &, const GameValue &, const GameValue &) { return result = 2.0f; }
GameValue &ThreeOfPair(GameValue &result, GameState &, const GameValue &, const GameValue &)
{
  return result = 3.0f;
}
float ThreeOfNumbers(GameState &, float, float) { return 3.0f; }
} // namespace

// Plain numbers take the first row registered that takes numbers, also
// where it came after the rows first ran: not the kernel of a row behind
// it (here each row gives a number of its own).
TEST_F(WatchedOrNot, PlainNumbersTakeTheFirstRowThatTakesNumbers)
{
  state.NewFunction(GameFunction(GameScalar, "pick", One, GameString));
  state.NewOperator(GameOperator(GameScalar, "pair", 4, TwoOfPair, GameString, GameString));
  const char *picks = "[pick \"a\", pick 1, \"a\" pair \"b\", 1 pair 2]";
  const Outcome before = Evaluate(picks, false);
  EXPECT_EQ(before, Evaluate(picks, true));
  EXPECT_NE(before.error, EvalOK);
  state.NewFunction(GameFunction(GameScalar, "pick", Two, GameScalar));
  state.NewFunction(GameFunction(GameScalar, "pick", Three, GameAny).WithKernel(ScalarKernel{ThreeOf}));
  state.NewOperator(GameOperator(GameScalar, "pair", 4, TwoOfPair, GameScalar, GameScalar));
  state.NewOperator(
    GameOperator(GameScalar, "pair", 4, ThreeOfPair, GameAny, GameAny).WithKernel(ScalarPairKernel{ThreeOfNumbers}));
  const Outcome after = Evaluate(picks, false);
  EXPECT_EQ(after, Evaluate(picks, true));
  EXPECT_EQ(after.result, "[1,2,2,2]");
  EXPECT_EQ(after.error, EvalOK);
}

// A script needs the same least memory budget watched or not: a shortcut
// charges what the road it stands for would charge, while it would hold it.
TEST_F(WatchedOrNot, TheLeastMemoryBudgetIsTheSame)
{
  const char *texts[] = {
    "r = if true then {1} else {2}",
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = 6 call f",
    "a = []; for \"_i\" from 1 to 20 do { a set [_i, if (_i % 2 == 0) then {[_i]} else {[0 - _i]}] }",
    "a = []; for \"_i\" from 1 to 9 do { if (_i > 4) then { a set [count a, [_i]] } }; r = count a",
  };
  for (const char *text : texts)
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

// A chosen body runs as its frame would, also where part of it runs before
// anything needs the frame: what it binds is its own and goes with it, it
// is the scope and frame that the built-ins see, its errors, breaks and
// exceptions reach what they reach with the frame, and the depth limit
// counts it (the 10000th frame is the last; each level of f holds two).
TEST_F(WatchedOrNot, ABodyRunsAsItsFrameWouldAlsoBeforeItIsPushed)
{
  const ResultCase results[] = {
    {"call {_y = 2; x = if true then {z = 1; _x = 3; _x + _y}; [x, isNil \"_x\", z]}", "[5,true,1]"},
    {"call {_x = 1; r = if (_x > 0) then {n = 0; private \"_x\"; _x = 2; _x + n}; [r, _x]}", "[2,1]"},
    {"n = 0; for \"_i\" from 1 to 10 do {if (_i % 2 == 0) then {n = n + _i}}; n", "30"},
    {"call {_c = 0; for \"_i\" from 1 to 9 do {if (_i > 4) then {_c = _c + 1} else {_c = _c - 0}}; "
     "for \"_i\" from 1 to 3 do {if true then {_t = _i}}; [_c, isNil \"_t\"]}",
     "[5,true]"},
    {"[3 call {if true then {_this + 1}}, 4 call {if (_this > 3) then {n = _this; n} else {0}}]", "[4,4]"},
    {"[if true then {n = 1; frameName}, if false then {0} else {n = 2; frameName}]",
     "[\"If-Then body\",\"If-Else body\"]"},
    {"if true then {n = 1; if (n > 0) then {n + 1} else {0}}", "2"},
    {"try {if true then {n = 2; throw 5}} catch {_exception + n}", "7"},
    {"call {x = if true then {n = 1; if true exitWith {2}; 3}; [x, 4]}", "[2,4]"},
    {"[1, call { scopeName \"a\"; [2, if true then {n = 1; breakTo \"a\"; 4}, 3] }]", "[1,[2,<null>,3]]"},
    {"[if true then {n = 1; frameName}, if false then {n = 2} else {n = \"b\"; n + frameName}]",
     "[\"If-Then body\",\"bIf-Else body\"]"},
  };
  const char *texts[] = {
    "if true then {x = 1 / 0; y = 2}",
    "[1, call { scopeName \"a\"; [2, if true then {z = 1 / 0; breakTo \"a\"; 4}, 3] }]",
    "if true then {z = 1 / 0; call {1 + \"a\"}}",
    "if true then {z = 1 / 0; call {1}}; w = 0 / 0",
    "try {if true then {z = 1 / 0; throw 1}} catch {_exception}",
    "if true then {n = 1; n + \"a\"}",
    "if false then {0} else {n = 1; [1] select \"a\"}",
    "[1, call {[2, if true then {n = 1; breakOut \"q\"; 4}, 3]}]",
    "[1, call {[2, if true then {n = 1; scopeName \"b\"; breakTo \"b\"; 4}, 3]}]",
    "[if true then {n = 1; undefinedThing}, if true then {}, if true then {n = 1;}]",
    "f = {if (_this < 2) then {_this} else {_n = _this; ((_n - 1) call f) + ((_n - 2) call f)}}; 10 call f",
    "f = {if (_this < 1) then {_this} else {(_this - 1) call f}}; 4998 call f",
    "f = {if (_this < 1) then {_this} else {(_this - 1) call f}}; 4999 call f",
    "f = {if (_this < 1) then {n = _this; n} else {(_this - 1) call f}}; 5000 call f",
    // Bodies whose operands, not their instructions, need the frame: after
    // an error that the body records before.
    "[if true then {z = 1 / 0; n = 2; n + \"a\"}, 5]",
    "[1, call { scopeName \"a\"; [2, if true then {z = 1 / 0; frameName}, 3] }]",
    "try {if true then {z = 1 / 0; w = 2; undefinedThing}} catch {0}",
    "f = {if (_this < 1) then {n = _this; frameName} else {(_this - 1) call f}}; 3 call f",
    "g = {1}; [if true then {n = 1; g}, if false then {0} else {n = 2; n + g}]",
  };
  ExpectTheSame(results, texts);
}

// A body run before its frame is pushed holds the budget as its frame does,
// also where the call stack and the contexts would grow for it (the deepest
// body of f lies near the 64th frame).
TEST_F(WatchedOrNot, ABodyNeedsTheSameLeastBudgetBeforeItsFrameIsPushed)
{
  const char *texts[] = {
    "f = {if (_this < 2) then {_this} else {n = _this; ((_this - 1) call f) + ((_this - 2) call f)}}; r = 8 call f",
    "n = 0.5; for \"_i\" from 1 to 30 do { if (_i % 3 == 0) then { n = n + _i; m = n; k = m * 2 } }; r = n",
    "r = if true then {b = 1.5 * 3; c = b + b; c}",
    "f = {if (_this < 2) then {m = _this * 2.5; m + 1} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = 8 call f",
    "f = {if (_this < 1) then {n = 0; n} else {(_this - 1) call f}}; r = 30 call f",
    "f = {if (_this < 1) then {n = 0; n} else {(_this - 1) call f}}; r = 31 call f",
    "f = {if (_this < 1) then {n = 0; n} else {(_this - 1) call f}}; r = 32 call f",
  };
  for (const char *text : texts)
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

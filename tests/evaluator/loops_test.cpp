#include "tests/evaluator/flowTest.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameData.h"

namespace
{
// A loop template with its body put in place of BODY.
std::string WithBody(const char *loop, const std::string &body)
{
  std::string text = loop;
  return text.replace(text.find("BODY"), 4, body);
}
} // namespace

using LoopsTest = FlowEngineTest;

namespace
{
// Code run by a machine of its own that may suspend, bound to the engine
// with the default namespace until the end of the scope.
class SuspendableRun
{
  GameState &_state;
  VMContext _vm;
  VMContext *_previous;

public:
  SuspendableRun(GameState &state, GameDataCode &code) : _state(state)
  {
    _vm._canSuspend = true;
    _vm.PushFrame(state, new CallStackItemSimple(FrameOrigin{nullptr, nullptr, 0, state}, "test", SourceDoc(), code));
    state.SetGlobalVariables(&DefaultNamespace);
    _previous = state.SetVMContext(&_vm, &_vm._lastInstruction);
  }
  ~SuspendableRun()
  {
    _vm.ClearFrames(_state);
    _state.SetVMContext(_previous, nullptr);
    _state.SetGlobalVariables(nullptr);
  }
  // Runs until the machine suspends (false) or its code ends (true).
  bool Resume()
  {
    EvalDoNotInterrupt never;
    return Resume(never);
  }
  bool Resume(IEvalInterrupt &interrupt) { return _vm.Run(_state, 0, nullptr, interrupt); }
};

// Never interrupts, but counts the statement boundaries that ask.
class CountingInterrupt : public IEvalInterrupt
{
public:
  int asked = 0;
  bool IsInterrupted() override
  {
    ++asked;
    return false;
  }
};
} // namespace

TEST_F(LoopsTest, Results)
{
  const ResultCase cases[] = {
    // while: the condition stays true; the machine cannot suspend, so the
    // body runs exactly 10000 times and the loop ends quietly.
    {"i = 0; while {true} do {i = i + 1}; i", "10000"},
    // The loop's value is the last body value; none when no body ran.
    {"n = 0; while {n < 5} do {n = n + 1; n * 10}", "50"},
    {"while {false} do {1}", "<null>"},
    // Counted for: the bound is the end plus half a step, compared strictly.
    {"s = 0; for \"_i\" from 1 to 10 do {s = s + _i}; s", "55"},
    {"s = 0; for \"_i\" from 1 to 3 do {s = s * 10 + _i}; s", "123"},
    {"s = 0; for \"_i\" from 3 to 1 step -1 do {s = s * 10 + _i}; s", "321"},
    // 0, 0.5 and 1 (limit 1.25).
    {"s = 0; for \"_i\" from 0 to 1 step 0.5 do {s = s * 10 + _i * 2}; s", "12"},
    {"x = 0; for \"_i\" from 1 to 0 do {x = 1}", "<null>"},
    {"for \"_i\" from 1 to 3 do {_i * 2}", "6"},
    // What a pass kept of the variable keeps its number.
    {"r = []; for \"_i\" from 1 to 3 do {r set [count r, _i]}; r", "[1,2,3]"},
    {"r = []; for \"_i\" from 1 to 3 do {r = r + [_i]; _i}; r", "[1,2,3]"},
    // The body changes the variable: the next pass follows from its value.
    {"s = 0; for \"_i\" from 1 to 10 do {s = s * 10 + _i; _i = _i + 2}; s", "1480"},
    // A variable that stops being a number ends the loop without an error.
    {"n = 0; for \"_i\" from 1 to 10 do {n = n + 1; _i = \"a\"}; n", "1"},
    {"n = 0; for \"_i\" from 1 to 10 do {n = n + 1; _i = nil}; n", "1"},
    // The loop variable's name is lower-cased like every variable name.
    {"s = 0; for \"_I\" from 1 to 2 do {s = s + _i}; s", "3"},
    // C form: the initialisation runs once, in the loop's own scope.
    {"s = 0; for [{_i = 0}, {_i < 4}, {_i = _i + 1}] do {s = s * 10 + _i}; s", "123"},
    // The update's value never becomes the loop's value.
    {"for [{_i = 0}, {_i < 2}, {_i = _i + 1; 99}] do {_i * 5}", "5"},
    // An empty update still makes the C form: the condition decides.
    {"n = 0; for [{_i = 0}, {_i < 3}, {}] do {n = n + 1; _i = _i + 1}; n", "3"},
    // count: the items the body answers true for; no value counts nothing.
    {"{_x > 1} count [0, 1, 2, 3]", "2"},
    {"{x = 1} count [1, 2]", "0"},
    {"{true} count []", "0"},
    // forEach: "_x" is each item in turn; the value is the last body value.
    {"s = 0; {s = s * 10 + _x} forEach [1, 2, 3]; s", "123"},
    {"{_x * 2} forEach [1, 2, 3]", "6"},
    {"{1} forEach []", "<null>"},
  };
  ExpectResults(cases);
}

// A loop whose body is empty still makes every pass: its condition, update
// and the statements around it run as with any body, and it gives no value.
TEST_F(LoopsTest, EmptyBodiesMakeEveryPass)
{
  const ResultCase cases[] = {
    {"n = 0; while {n = n + 1; n < 5} do {}; n", "5"},
    {"n = 0; for [{_i = 0}, {_i < 3}, {_i = _i + 1; n = n + 1}] do {}; n", "3"},
    {"{} count [1, 2, 3]", "0"},
    {"n = 0; for \"_i\" from 1 to 3 do { {} forEach [1, 2]; for \"_j\" from 1 to 4 do {}; n = n + _i }; n", "6"},
    {"[for \"_i\" from 1 to 3 do {}, {} forEach [1, 2], while {false} do {}]", "[<null>,<null>,<null>]"},
  };
  ExpectResults(cases);
  // Empty passes count towards the host's pass limit as any pass does: a
  // loop of exactly that many passes ends without the limit's error.
  state.SetMaxLoopPasses(300);
  EXPECT_EQ(Run("for \"_i\" from 1 to 300 do {}; {} forEach [1, 2]; 7"), "7");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(LoopsTest, ConditionsThatAreNotBooleans)
{
  const char *texts[] = {
    "while {1} do {}",
    "for [{}, {\"a\"}, {}] do {}",
    "{_x} count [1, 2]",
  };
  for (const char *text : texts)
  {
    state.EvaluateMultiple(text);
    EXPECT_EQ(Error(), EvalType) << text;
  }
  // A failing count body ends the loop at the first item.
  state.EvaluateMultiple("n = 0; {n = n + 1; 5} count [1, 2, 3]");
  EXPECT_EQ(Error(), EvalType);
  EXPECT_EQ(Global("n").GetScalar(), 1.0f);
}

TEST_F(LoopsTest, BreaksEndLoopsWithTheirValue)
{
  const ResultCase cases[] = {
    {"i = 0; r = while {true} do {i = i + 1; if (i == 4) exitWith {i}}; r", "4"},
    {"r = for \"_i\" from 1 to 10 do {if (_i == 4) exitWith {_i * 7}}; r", "28"},
    // The break value takes the loop's own place after the initialisation ran.
    {"r = for [{_i = 0}, {_i < 10}, {_i = _i + 1}] do {if (_i == 3) exitWith {_i * 7}}; r", "21"},
    {"x = 0; r = {if (_x > 1) exitWith {_x * 10}; x = _x} forEach [1, 2, 3]; [r, x]", "[20,1]"},
    {"{if (_x == 2) exitWith {\"stop\"}; true} count [1, 2, 3]", "\"stop\""},
    // A named break passes through the loops to the frame with that name.
    {"n = 0; call {scopeName \"outer\"; {n = n + 1; {breakTo \"outer\"} forEach [1]} forEach [1, 2, 3]; x = 1}; "
     "[n, x]",
     "[1,1]"},
  };
  ExpectResults(cases);
  // A break to a scope that no frame carries ends the whole run quietly.
  EXPECT_EQ(Run("n = 0; {n = n + 1; breakOut \"nowhere\"} forEach [1, 2, 3]; y = 1"), "<null>");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(Global("n").GetScalar(), 1.0f);
  EXPECT_TRUE(Global("y").IsNil());
}

// Loops that end run to their end, however many passes they make: a limit
// belongs to each loop that could run without end, none to the evaluation.
TEST_F(LoopsTest, LoopsThatEndRunToTheirEnd)
{
  const ResultCase cases[] = {
    {"n = 0; for \"_i\" from 1 to 1500000 do {n = n + 1}; n", "1.5e+06"},
    {"a = []; a resize 2000000; n = 0; {n = n + 1} forEach a; n", "2e+06"},
    {"a = []; a resize 1100000; {true} count a", "1.1e+06"},
    {"n = 0; for \"_i\" from 1 to 1000 do {for \"_j\" from 1 to 1000 do {n = n + 1}}; n", "1e+06"},
    // Each while stops quietly at its own cap of 10000 passes.
    {"n = 0; for \"_k\" from 1 to 150 do {while {true} do {n = n + 1}}; n", "1.5e+06"},
    {"n = 0; for [{_i = 0}, {_i < 1100000}, {_i = _i + 1}] do {n = n + 1}; n", "1.1e+06"},
    // A body that grows the array by a bounded amount runs to the new end.
    {"a = [1, 2]; n = 0; {if (count a < 5) then {a set [count a, 0]}; n = n + 1} forEach a; n", "5"},
  };
  ExpectResults(cases);
}

// Loops that would never end: a counted for whose variable stops changing
// ends at once; the others stop at the pass limit that the host sets (here
// a low one). Either way with the loop-limit error, and the next evaluation
// runs as before.
TEST_F(LoopsTest, EndlessLoopsEndWithTheLoopLimit)
{
  const struct
  {
    const char *text;
    float passes; // body runs before the loop ended (the global n)
  } cases[] = {
    {"n = 0; for \"_i\" from 0 to 1 step 0 do {n = n + 1}", 0},
    // Past 2^24 adding 1 no longer changes a 32-bit float: 16777215 runs,
    // 16777216 would be the same value again.
    {"n = 0; for \"_i\" from 16777215 to 16777220 do {n = n + 1}", 1},
    {"n = 0; for \"_i\" from 1 to 10 step 1e-9 do {n = n + 1}", 0},
    // Passes of the host's limit, then the limit's error.
    {"n = 0; for \"_i\" from 1 to 10 do {n = n + 1; _i = 0}", 300},
    {"n = 0; for [{_i = 0}, {true}, {_i = _i + 1}] do {n = n + 1}", 300},
    // The body grows the array it runs over: the items it had at the start,
    // then as many more as the limit allows.
    {"n = 0; a = [0, 0]; {a set [count a, _x]; n = n + 1; true} count a", 302},
    {"n = 0; a = [0]; {a set [count a, _x]; n = n + 1} forEach a", 301},
    // The limit holds for each loop: the outer loop ends after its own passes.
    {"n = 0; for [{_i = 0}, {true}, {}] do {for \"_j\" from 1 to 2 do {n = n + 1}}", 600},
  };
  state.SetMaxLoopPasses(300);
  for (const auto &c : cases)
  {
    state.EvaluateMultiple(c.text);
    EXPECT_EQ(Error(), EvalLoopIterations) << c.text;
    EXPECT_STREQ(EvalErrorName(Error()), "LOOP_ITERATIONS");
    EXPECT_EQ(Global("n").GetScalar(), c.passes) << c.text;
    state.VarResetGlobals();
  }
  EXPECT_EQ(Run("i = 0; while {true} do {i = i + 1}; i"), "10000");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(Run("n = 0; for \"_i\" from 1 to 300 do {n = n + 1}; n"), "300");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(LoopsTest, WhileSuspendsAtItsCapWhenTheMachineMay)
{
  Ref<GameDataCode> code = state.CompileCode("i = 0; while {true} do {i = i + 1}", nullptr);
  ASSERT_EQ(Error(), EvalOK);
  SuspendableRun run(state, *code);
  EXPECT_FALSE(run.Resume());
  EXPECT_EQ(Global("i").GetScalar(), 10000.0f);
  // Resumed, it runs the condition again and suspends after 10000 more.
  EXPECT_FALSE(run.Resume());
  EXPECT_EQ(Global("i").GetScalar(), 20000.0f);
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(LoopsTest, ItemsAreReadOnlyVariablesOfTheBody)
{
  // "_x" lives in the body's own scope: it is gone after the loop.
  EXPECT_EQ(Run("call {{_x} forEach [1]; isNil \"_x\"}"), "true");
  Ref<GameDataCode> body = state.CompileCode("1", nullptr);
  GameArrayType list;
  list.Add(GameValue(7.0f));
  GameValue items(list);
  VMContext vm;
  vm.Push(GameValue());
  CallStackItemArrayForEach loop(FrameOrigin{nullptr, nullptr, 0, state}, body, items);
  int result = -1;
  loop.Execute(result, state, vm);
  ASSERT_EQ(result, CallStackItem::Pushed);
  const GameVariable *x = vm.TopFrame()->_vars._vars.Find("_x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->_value.GetScalar(), 7.0f);
  EXPECT_TRUE(x->_readOnly);
}

TEST_F(LoopsTest, FactoryMakesTheLoopKinds)
{
  const struct
  {
    const char *kind;
    const char *debugName;
  } kinds[] = {
    {"repeat", "While command"},
    {"arrayCount", "Count command"},
    {"arrayForEach", "ForEach command"},
    {"forBASIC", "For command (BASIC)"},
    {"forC", "For command (C)"},
  };
  for (const auto &k : kinds)
  {
    Ref<CallStackItem> frame = state.CreateCallStackItem(k.kind, -1);
    ASSERT_NE(frame.GetRef(), nullptr) << k.kind;
    EXPECT_STREQ(frame->GetTypeName(), k.kind);
    EXPECT_STREQ(frame->_debugName, k.debugName);
    EXPECT_EQ(frame->_stackBottom, 0);
  }
}

// Every pass runs in a scope of its own: what a pass declared, and the
// scope name it took, are gone when the next pass begins.
TEST_F(LoopsTest, EachPassBeginsAfresh)
{
  const char *loops[] = {
    "for \"_i\" from 0 to 2 do {BODY}",
    "{BODY} forEach [0, 1, 2]",
    "{BODY; true} count [0, 1, 2]",
    "_k = 0; while {_k < 3} do {_k = _k + 1; BODY}",
    "for [{_j = 0}, {_j < 3}, {_j = _j + 1}] do {BODY}",
  };
  for (const char *loop : loops)
  {
    std::string text = WithBody(loop, "if (!isNil \"_seen\") then {left = left + 1}; _seen = 1; n = n + 1");
    EXPECT_EQ(Run(("n = 0; left = 0; call {" + text + "}; [n, left]").c_str()), "[3,0]") << loop;
    EXPECT_EQ(Error(), EvalOK) << loop;
    // The second pass names its own scope; a break to the first pass's name
    // then finds no frame and ends the run.
    text = WithBody(loop, "scopeName (names select n); n = n + 1; if (n == 2) then {breakTo \"p0\"}");
    EXPECT_EQ(Run(("names = [\"p0\", \"p1\", \"p2\"]; n = 0; x = 0; call {" + text + "}; x = 1").c_str()), "<null>")
      << loop;
    EXPECT_EQ(Error(), EvalOK) << loop;
    EXPECT_EQ(Global("n").GetScalar(), 2.0f) << loop;
    EXPECT_EQ(Global("x").GetScalar(), 0.0f) << loop;
  }
}

// The later passes of a counted loop, a forEach or a count, which run on
// in the frame of the pass before, see what a fresh pass would see,
// whatever an earlier pass did: a number or item a pass kept, a variable
// the body moved or made no number, an array the body changed, a local
// bound in some passes only, a step that stops moving the variable.
TEST_F(LoopsTest, LaterPassesSeeWhatAFreshPassWould)
{
  const ResultCase cases[] = {
    {"s = 0; for \"_i\" from 1 to 100 do {s = s + _i}; s", "5050"},
    {"s = 0; for \"_i\" from 0 to 3 step 0.25 do {s = s + _i}; s", "19.5"},
    {"s = 0; for \"_i\" from 10 to 1 step -3 do {s = s * 10 + _i}; s", "10741"},
    {"n = 0; for \"_i\" from 1 to 30 do {for \"_j\" from 1 to 10 do {if (_j % 3 == 0) then {n = n + 1}}}; n",
     "90"},
    // What a pass kept of the variable keeps its number.
    {"x = 0; for \"_i\" from 1 to 8 do {if (_i == 3) then {x = _i}}; x", "3"},
    {"a = []; for \"_i\" from 1 to 8 do {if (_i > 5) then {a set [count a, _i]}}; a", "[6,7,8]"},
    // The body moves the variable, or makes it no number, in a later pass.
    {"s = 0; for \"_i\" from 1 to 20 do {s = s + 1; if (_i == 5) then {_i = 10}}; s", "15"},
    {"n = 0; for \"_i\" from 1 to 10 do {n = n + 1; if (_i == 6) then {_i = \"a\"}}; n", "6"},
    // A local that the later passes bind is gone when the next one begins.
    {"r = []; for \"_i\" from 1 to 6 do {r = r + [isNil \"_k\"]; _k = if (_i > 3) then {1}}; r",
     "[true,true,true,true,true,true]"},
    {"s = 0; {s = s * 10 + _x} forEach [1, 2, 3, 4, 5, 6]; s", "123456"},
    {"{_x * 2} forEach [1, 2, 3, 4, 5]", "10"},
    {"r = []; {o = _x; {r = r + [o * 10 + _x]} forEach [1, 2, 3]} forEach [1, 2]; r", "[11,12,13,21,22,23]"},
    {"r = []; {r set [count r, _x]} forEach [[1], [2], [3], [4]]; r", "[[1],[2],[3],[4]]"},
    {"r = []; {r = r + [isNil \"_k\"]; _k = if (_x > 3) then {1}} forEach [1, 2, 3, 4, 5, 6]; r",
     "[true,true,true,true,true,true]"},
    // The items are read afresh at each pass.
    {"a = [1, 2, 3, 4, 5, 6]; s = 0; {if (_x == 3) then {a set [4, 50]}; s = s + _x} forEach a; s", "66"},
    {"a = [1, 2, 3, 4, 5, 6]; s = 0; {if (_x == 3) then {a resize 4}; s = s + _x} forEach a; s", "10"},
    {"a = [1, 2]; n = 0; {if (count a < 6) then {a set [count a, 0]}; n = n + 1} forEach a; n", "6"},
    {"{_x > 2} count [1, 2, 3, 4, 5, 6]", "4"},
    {"a = [1, 2, 3, 4, 5, 6]; {if (_x == 2) then {a set [4, 0]}; _x > 0} count a", "5"},
    {"r = []; {r = r + [isNil \"_k\"]; _k = if (_x > 3) then {1}; true} count [1, 2, 3, 4, 5, 6]; r",
     "[true,true,true,true,true,true]"},
  };
  ExpectResults(cases);
  // Six passes, then 16777216 + 1 is 16777216 again: the loop-limit error.
  state.EvaluateMultiple("n = 0; for \"_i\" from 16777210 to 16777230 do {n = n + 1}");
  EXPECT_EQ(Error(), EvalLoopIterations);
  EXPECT_EQ(Global("n").GetScalar(), 6.0f);
}

// An error in a later pass ends the run with that error at the place where
// it happened.
TEST_F(LoopsTest, AnErrorInALaterPassEndsTheRun)
{
  const char *loops[] = {
    "for \"_i\" from 0 to 5 do {BODY}",
    "{BODY} forEach [0, 1, 2, 3, 4]",
    "{BODY; true} count [0, 1, 2, 3, 4]",
    "while {true} do {BODY}",
    "for [{_j = 0}, {_j < 5}, {_j = _j + 1}] do {BODY}",
  };
  for (const char *loop : loops)
  {
    const std::string text = "n = 0; " + WithBody(loop, "n = n + 1; if (n == 3) then {n - \"a\"}");
    state.EvaluateMultiple(text.c_str());
    EXPECT_EQ(Error(), EvalType) << loop;
    EXPECT_EQ(state.GetContext()->_errorPosition._pos, static_cast<int>(text.find("- \"a\""))) << loop;
    EXPECT_EQ(Global("n").GetScalar(), 3.0f) << loop;
    state.VarResetGlobals();
  }
}

// A run suspended inside a pass goes on from there when resumed: the
// passes after it still begin afresh.
TEST_F(LoopsTest, ARunSuspendedInAPassGoesOnWhenResumed)
{
  Ref<GameDataCode> code = state.CompileCode(
    "go = false; r = []; left = 0; "
    "{if (!isNil \"_seen\") then {left = left + 1}; r = r + [_x]; if (_x == 2) then {waitUntil {go}}; _seen = 1} "
    "forEach [1, 2, 3]",
    nullptr);
  ASSERT_EQ(Error(), EvalOK);
  SuspendableRun run(state, *code);
  EXPECT_FALSE(run.Resume());
  EXPECT_EQ(Global("r").GetText(), "[1,2]");
  state.VarSet("go", GameValue(true));
  EXPECT_TRUE(run.Resume());
  EXPECT_EQ(Global("r").GetText(), "[1,2,3]");
  EXPECT_EQ(Global("left").GetScalar(), 0.0f);
  EXPECT_EQ(Error(), EvalOK);
}

// A run that may be interrupted asks at every statement boundary, also at
// the one each pass of a counted loop begins with; the passes leave the
// same values.
TEST_F(LoopsTest, EveryPassOfAnInterruptibleRunAsksAtItsBoundary)
{
  // Two boundaries at the top and two in each of the five passes.
  Ref<GameDataCode> code = state.CompileCode("n = 0; r = for \"_i\" from 1 to 5 do { n = n + _i; n * 2 }", nullptr);
  ASSERT_EQ(Error(), EvalOK);
  SuspendableRun run(state, *code);
  CountingInterrupt interrupt;
  EXPECT_TRUE(run.Resume(interrupt));
  EXPECT_EQ(interrupt.asked, 12);
  EXPECT_EQ(Global("n").GetText(), "15");
  EXPECT_EQ(Global("r").GetText(), "30");
  EXPECT_EQ(Error(), EvalOK);
}

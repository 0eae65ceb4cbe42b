#include "tests/evaluator/watchedOrNot.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/numberForm.h"
#include "essentials/Memory/memoryBudget.h"
#include <new>
#include <string>

// Calls of code that works on plain numbers run apart from the machine where
// nothing watches the run; they must give what the machine's own frames
// give, watched or not: results, errors and their positions, the limits,
// and the memory the machine holds after them (its stacks keep the
// capacities they grew to).

namespace
{
class NumberEngine : public WatchedOrNot
{
protected:
  NumberEngine() { AddHeldBytes(); }
  // text gives unwatched what it gives watched, and result (where one is
  // given) without an error.
  void ExpectAsWatched(const std::string &text, const char *result)
  {
    const Outcome unwatched = Evaluate(text, false);
    if (result)
    {
      EXPECT_EQ(unwatched.result, result) << text;
      EXPECT_EQ(unwatched.error, EvalOK) << text;
    }
    EXPECT_EQ(unwatched, Evaluate(text, true)) << text;
  }
  // text, whose statements read heldBytes, gives the same without an error
  // under a budget watched and unwatched, after a first run of each road
  // (blocks that earlier runs left in the caches of recycled objects, taken
  // before the budget came into force, go their way there).
  void ExpectTheSameUnderABudget(const std::string &text)
  {
    Outcome outcomes[2];
    for (bool watched : {false, true}) Evaluate(text, watched);
    for (bool watched : {false, true})
    {
      MemoryBudget budget(1LL << 30);
      outcomes[watched] = Evaluate(text, watched);
    }
    EXPECT_EQ(outcomes[0].error, EvalOK) << text;
    EXPECT_EQ(outcomes[0], outcomes[1]) << text;
  }
};

const char Fib[] = "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; ";
// f counts down to 0 by one call a level (each level holds a call frame and
// a body frame).
const char Down[] = "f = {if (_this < 1) then {_this} else {(_this - 1) call f}}; ";

std::string With(const char *functions, const std::string &statements) { return functions + statements; }
} // namespace

// Which code has a form: constants, names, the number kernels, fused ifs
// whose bodies have one, calls and statement boundaries; nothing else.
TEST_F(NumberEngine, OnlyCodeOfPlainNumbersHasAForm)
{
  const struct
  {
    const char *code;
    bool form;
  } cases[] = {
    {"{if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}", true},
    {"{_this % 3 == 0}", true},
    {"{if (_this > 0) then {if (_this > 5) then {2} else {1}}}", true},
    {"{1; 2 * _this / 3 - g}", true},
    {"{(_this max 2) ^ 2 < 9}", true},
    {"{x = _this}", true},
    {"{x = _this; x + 1}", true},
    {"{_x = _this}", false},
    {"{x = [_this]}", false},
    {"{[_this]}", false},
    {"{\"a\"}", false},
    {"{floor (sqrt _this) + (abs -_this) - (round 2.5)}", true},
    {"{if (finite _this) then {ln _this}}", true},
    {"{random _this}", false},
    {"{str _this}", false},
    {"{_this select 0}", false},
    {"{if (_this > 0) then {[1]} else {2}}", false},
    {"{if (_this > 0) then {1} else {x = 2}}", true},
    {"{if (_this > 0) then {1} else {x = \"a\"}}", false},
    {"{true && false}", false},
    {"{if (_this > 0) then [{1}, {2}]}", false},
  };
  for (const auto &c : cases)
  {
    Run((std::string("c = ") + c.code).c_str());
    ASSERT_EQ(Error(), EvalOK) << c.code;
    const GameDataCode *value = CodeArg(Global("c"));
    ASSERT_TRUE(value) << c.code;
    const CompiledCode *code = value->GetCode().Code();
    EXPECT_EQ(code && NumberFormOf(*code), c.form) << c.code;
    state.VarResetGlobals();
  }
}

// Results, errors and their positions are the machine's: where the engine
// runs to the end and where it gives up, early or late (a value of another
// type deep inside, a name not found, a kernel's error, the depth limit).
TEST_F(NumberEngine, ACallGivesWhatItsFramesGive)
{
  const struct
  {
    std::string text;
    const char *result; // null: compared with the watched road only
  } cases[] = {
    {With(Fib, "15 call f"), "610"},
    {With(Fib, "[0 call f, 1 call f, 2 call f, 12 call f]"), "[0,1,1,144]"},
    {With(Down, "300 call f"), "0"},
    {"f = {_this > 2}; [1 call f, 5 call f]", "[false,true]"},
    {"f = {if (_this > 2) then {1}}; [1 call f, 5 call f]", "[<null>,1]"},
    {"f = {if (_this > 0) then {if (_this > 5) then {2} else {1}} else {0}}; [0 call f, 3 call f, 7 call f]",
     "[0,1,2]"},
    {"g = {_this * 2}; f = {(_this + 1) call g}; 3 call f", "8"},
    {"f = {1; _this + 1}; 2 call f", "3"},
    {"f = {true}; g = {_this > 1}; [1 call f, 1 call g]", "[true,false]"},
    {"g = {7}; f = {g}; [1 call f, 1 call g]", "[{7},7]"},
    {"call {_k = 5; f = {_this + _k}; 1 call f}", "6"},
    {"3 call {(_this + 1) call {_this * 2}}", "8"},
    {"f = {_this % 4 == 1}; [5 call f, -3 call f, 5.5 call f]", "[true,false,false]"},
    {"f = {if true then {}}; [1 call f]", "[<null>]"},
    {"f = {}; [1 call f]", "[<null>]"},
    {"x = 4; f = {_this - x}; [x call f, x]", "[0,4]"},
    {"f = {(floor (_this / 3)) + (abs -_this) + (sqrt (_this * _this))}; [7 call f, -3 call f]", "[16,5]"},
    {"f = {if (finite (1 / _this)) then {1} else {2}}; [7 call f]", "[1]"},
    // Given up deep inside.
    {"g = \"a\"; f = {if (_this < 1) then {g} else {(_this - 1) call f}}; 30 call f", "\"a\""},
    {"g = \"a\"; f = {if (_this < 1) then {g + 1} else {(_this - 1) call f}}; 30 call f", nullptr},
    {"f = {if (_this < 1) then {h} else {(_this - 1) call f}}; 30 call f", nullptr},
    {"f = {if (_this < 1) then {1 / _this} else {(_this - 1) call f}}; 30 call f", nullptr},
    {"f = {if (_this < 1) then {_this % 0} else {(_this - 1) call f}}; 30 call f", nullptr},
    {"f = {if (_this < 1) then {_this * 3.4e38 * 10} else {(_this - 1) call f}}; [30 call f, 2 call f]", nullptr},
    {"g = {if (_this < 1) then {\"b\"} else {1}}; f = {if (_this < 1) then {0 call g} else {(_this - 1) call f}}; "
     "[30 call f, 3 call f]",
     "[\"b\",\"b\"]"},
    {"f = {if (_this < 1) then {true + 1} else {(_this - 1) call f}}; 9 call f", nullptr},
    {"f = {if (_this < 1) then {g} else {(_this - 1) call f}}; g = {1}; 9 call f", "{1}"},
    {"f = {if (_this < 1) then {_this call g} else {(_this - 1) call f}}; g = 2; 9 call f", nullptr},
    {"f = {if _this then {1} else {2}}; 3 call f", nullptr},
    {"f = {if (_this < 1) then {sqrt -1} else {(_this - 1) call f}}; [9 call f, 0 call {ln _this}]", nullptr},
    {"f = {if (_this < 1) then {abs \"a\"} else {(_this - 1) call f}}; 9 call f", nullptr},
    {"f = {if (_this < 1) then {_this} else {(_this - 1) call f}}; true call f", nullptr},
  };
  for (const auto &c : cases) ExpectAsWatched(c.text, c.result);
}

// The depth limit counts a call frame and a body frame a level, also where
// the machine is deep already when a plain call begins (g holds a local,
// so its frames are the machine's): the 10000th frame is the last.
TEST_F(NumberEngine, TheDepthLimitIsTheMachines)
{
  for (int depth = 4960; depth <= 4995; ++depth)
  {
    const std::string text = With(Down, "g = {if (_this < 1) then {40 call f} else {_n = 1; (_this - 1) call g}}; " +
                                           std::to_string(depth) + " call g");
    const Outcome unwatched = Evaluate(text, false);
    // Each level of g and f holds two frames; the text's frame is one more.
    const bool fits = 1 + 2 * (depth + 1) + 2 * 41 <= 10000;
    EXPECT_EQ(unwatched.error, fits ? EvalOK : EvalFrameDepth) << depth;
    EXPECT_EQ(unwatched, Evaluate(text, true)) << depth;
  }
}

// After a run the machine holds what its frames would have left: the value
// stack, the call stack and the context stack keep the capacities they
// grew to (the budget's hold, read in the next statements, shows them),
// also for a first deep run after shallow ones; the context stack, which
// outlives the evaluation, keeps its capacity after it too.
TEST_F(NumberEngine, TheMachineHoldsTheSameAfterARun)
{
  const std::string texts[] = {
    With(Fib, "a = heldBytes; r = 12 call f; [a, heldBytes, r]"),
    With(Down, "[3 call f, heldBytes, 20 call f, heldBytes, 40 call f, heldBytes, 2 call f, heldBytes]"),
    With(Down, "[100 call f, heldBytes, 31 call f, heldBytes, 33 call f, heldBytes]"),
    With(Down, "[300 call f, heldBytes, 500 call f, heldBytes, 70 call f, heldBytes]"),
    // The value stack grows too: each level leaves a value below the next.
    "f = {if (_this < 1) then {0} else {1 + ((_this - 1) call f)}}; "
    "[10 call f, heldBytes, 40 call f, heldBytes, 200 call f, heldBytes, 5 call f, heldBytes]",
    // The context stack shrinks as frames go: a call that begins deep in
    // the machine leaves it with another capacity than the one it found.
    With(Down, "g = {if (_this < 1) then {[60 call f, heldBytes, 9 call f, heldBytes]} else {_n = 1; (_this - 1) "
               "call g}}; [40 call g, heldBytes, 25 call g, heldBytes]"),
    With(Fib, "g = {((_this call f) + 1) call h}; h = {if (_this < 1) then {0} else {(_this - 1) call h}}; "
              "[4 call g, heldBytes, 9 call g, heldBytes]"),
  };
  for (const std::string &text : texts)
  {
    Outcome outcomes[2];
    int contexts[2];
    // Blocks that earlier runs left in the engine's caches of recycled
    // objects (taken before the budget came into force) go their way in a
    // first run of each road.
    for (bool watched : {false, true}) Evaluate(text, watched);
    for (bool watched : {false, true})
    {
      MemoryBudget budget(1LL << 30);
      outcomes[watched] = Evaluate(text, watched);
      contexts[watched] = state.GetContextCapacity();
    }
    EXPECT_EQ(outcomes[0].error, EvalOK) << text;
    EXPECT_EQ(outcomes[0], outcomes[1]) << text;
    EXPECT_EQ(contexts[0], contexts[1]) << text;
  }
}

// A run needs the same least memory budget watched or not, for recursion of
// several depths and for a deep run followed by a statement that needs most
// of the budget.
TEST_F(NumberEngine, TheLeastBudgetIsTheSame)
{
  const std::string texts[] = {
    With(Fib, "r = 3 call f"),
    With(Fib, "r = 9 call f"),
    With(Down, "r = 40 call f"),
    With(Down, "r = 120 call f; a = []; a resize 2000; r"),
    With(Down, "r = [5 call f, 70 call f, 20 call f]"),
  };
  for (const std::string &text : texts)
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

// An allocation refused at any point ends the run as the machine's own
// allocations would end it.
TEST_F(NumberEngine, ARefusedChargeEndsTheRunAsTheMachines)
{
  const std::string text = With(Fib, "r = [6 call f, 3 call f]");
  for (int n = 1;; ++n)
  {
    Outcome outcomes[2];
    bool pending[2];
    for (bool watched : {false, true})
    {
      MemoryBudget budget(1LL << 30);
      budget.RefuseCharge(n);
      // A refusal while the text is compiled escapes the evaluation (as
      // it does without the engine): the same both ways.
      try
      {
        outcomes[watched] = Evaluate(text, watched);
      }
      catch (const std::bad_alloc &)
      {
        state.VarResetGlobals();
        outcomes[watched] = Outcome{"bad_alloc", EvalOK, 0};
      }
      pending[watched] = budget.RefusalPending();
    }
    EXPECT_EQ(outcomes[0], outcomes[1]) << n;
    EXPECT_EQ(pending[0], pending[1]) << n;
    if (pending[1]) break;
  }
}

// Assignments of global names: held while the run goes on (later reads see
// them), made when it ends as the machine's assignments would have made
// them; a run that gives up leaves the globals to the machine, which then
// assigns them itself from the start.
TEST_F(NumberEngine, GlobalsAssignedInARunAreTheMachines)
{
  const struct
  {
    std::string text;
    const char *result; // null: compared with the watched road only
  } cases[] = {
    // Each call of fib n counts itself: 177 calls for fib 10.
    {"c = 0; f = {c = c + 1; if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; "
     "[10 call f, c]",
     "[55,177]"},
    {"n = 5; f = {n = _this; n * 2}; [3 call f, n]", "[6,3]"},
    // The result is the variable's own value.
    {"n = 5; f = {n = _this; n}; [3 call f, n]", "[3,3]"},
    {"b = false; f = {b = _this > 2; 1}; [5 call f, b]", "[1,true]"},
    {"t = true; u = false; f = {u = t; 1}; [1 call f, u, t]", "[1,true,true]"},
    // A code whose last statement is an assignment gives nothing.
    {"n = 0; f = {n = 7}; 1 call f; n", "7"},
    {"n = 0; f = {if (_this > 0) then {n = _this}}; 2 call f; a = n; 0 call f; [a, n]", "[2,2]"},
    // The constant assigned first, then a number of its own.
    {"n = 1; f = {n = 2; n = n + 1; 0}; [1 call f, n, 1 call f, n]", "[0,3,0,3]"},
    {"a = 0; b = 0; f = {b = 1; a = b + 1; a * 10 + b}; [1 call f, a, b]", "[21,2,1]"},
    {"n = 0; f = {n = n + 1; 0}; [1 call f, 1 call f, n]", "[0,0,2]"},
    // A number that something else holds is not changed in place.
    {"n = 1; a = [n]; m = n; f = {n = n + 1; 0}; [1 call f, n, a, m]", "[0,2,[1],1]"},
    {"n = 3; f = {n = n - 1; if (n > 0) then {0 call f} else {n + 0}}; [0 call f, n]", "[0,0]"},
    // Given up: a variable made by the run, a value of another type, an
    // error late in the run after many writes.
    {"f = {m = _this}; 2 call f; m", "2"},
    {"f = {g = {1}; 1}; [1 call f, g]", "[1,{1}]"},
    {"n = 0; f = {n = n + 1; if (_this < 1) then {_this + \"a\"} else {(_this - 1) call f}}; [5 call f, n]",
     nullptr},
    {"n = 0; f = {n = n + _this; if (_this < 1) then {_this} else {(_this - 1) call f}}; [f call f, n]", nullptr},
  };
  for (const auto &c : cases) ExpectAsWatched(c.text, c.result);
}

// A run that assigns globals holds the same memory after it and needs the
// same least budget, watched or not.
TEST_F(NumberEngine, GlobalsAssignedInARunHoldTheSame)
{
  const char Counted[] = "c = 0; f = {c = c + _this; if (_this < 1) then {0} else {(_this - 1) call f}}; ";
  const std::string texts[] = {
    With(Counted, "[3 call f, heldBytes, 40 call f, heldBytes, c, 200 call f, heldBytes, c]"),
    With(Counted, "d = 1; g = {d = _this; _this call f}; [30 call g, heldBytes, c, d]"),
  };
  for (const std::string &text : texts) ExpectTheSameUnderABudget(text);
  for (const std::string &text : {With(Counted, "r = 60 call f; c"), With(Counted, "r = [5 call f, 3 call f]")})
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

// Counted loops run in the engine, begun by the machine or inside a call:
// the bound and step as the machine keeps them, the variable read
// innermost-first (also by the code a pass calls), the loop's value, the
// errors and limits of the machine's loop frames.
TEST_F(NumberEngine, ACountedLoopGivesWhatItsFramesGive)
{
  const struct
  {
    std::string text;
    const char *result; // null: compared with the watched road only
  } cases[] = {
    {"n = 0; for \"_i\" from 1 to 30 do {for \"_j\" from 1 to 10 do {if (_j % 3 == 0) then {n = n + 1}}}; n", "90"},
    {"n = 5; for \"_i\" from 3 to 1 do {n = 0}; n", "5"},
    {"s = 0; for \"_i\" from 10 to 1 step -3 do {s = s + _i}; s", "22"},
    {"s = 0; for \"_i\" from 0 to 1 step 0.25 do {s = s + _i}; s", "2.5"},
    {"s = 0; for \"_i\" do {s = s + _i + 1}; s", "1"},
    {"s = 0; for \"_I\" from 1 to 3 do {s = s + _i}; s", "6"},
    {"s = 0; for \"i\" from 1 to 3 do {s = s + 1}; s", "3"},
    {"n = 0; for \"_unread\" from 1 to 3 do {n = n + 1}; n", "3"},
    {"s = 0; for \"_i\" from 1 to 2 do {for \"_i\" from 10 to 11 do {s = s + _i}; s = s + _i}; s", "45"},
    {"g = {_i * 2}; s = 0; for \"_i\" from 1 to 3 do {s = s + (0 call g)}; s", "12"},
    {"f = {s = 0; for \"_k\" from 1 to _this do {s = s + _k}; s + 0}; [4 call f, 10 call f]", "[10,55]"},
    {"f = {s = 0; for \"_k\" from 1 to 3 do {s = s + _this}; s + 0}; 5 call f", "15"},
    {"7 call {_a = \"x\"; s = 0; for \"_k\" from 1 to 3 do {s = s + _this}; s}", "21"},
    {"s = 0; for \"_k\" from 1 to 3 do {s = s + _this}; s", nullptr},
    {"s = 0; for \"_i\" from (1 + 1) to (2 * 3) step (0 + 2) do {s = s + _i}; s", "12"},
    // The loop's value.
    {"f = {for \"_i\" from 1 to 3 do {_i * 2}}; [1 call f]", nullptr},
    {"f = {for \"_i\" from 1 to 0 do {_i * 2}}; 1 call f", nullptr},
    {"f = {for \"_i\" from 1 to 3 do {_i > 2}}; [1 call f]", nullptr},
    {"f = {for \"_i\" from 1 to 3 do {}}; 1 call f", nullptr},
    {"x = for \"_i\" from 1 to 3 do {_i}; x", nullptr},
    // Given up: a variable made by a pass, a step that no longer moves the
    // variable, a kernel's error late, a value of another type.
    {"for \"_i\" from 1 to 3 do {m = _i}; m", "3"},
    {"for \"_i\" from 1 to 2 step 0 do {n = 1}", nullptr},
    {"for \"_i\" from 16777216 to 16777220 do {n = 1}", nullptr},
    {"n = 0; for \"_i\" from 1 to 5 do {n = 1 / (_i - 4)}; n", nullptr},
    {"n = 0; for \"_i\" from 1 to 5 do {n = n + (if (_i > 3) then {\"a\"} else {1})}; n", nullptr},
    {"n = 0; for \"_i\" from 1 to \"a\" do {n = 1}; n", nullptr},
  };
  for (const auto &c : cases) ExpectAsWatched(c.text, c.result);
}

// The pass limit stops the loop at the same pass, the depth limit at the
// same frame (a level of f holds a call, a body, a loop and a pass).
TEST_F(NumberEngine, ACountedLoopMeetsTheMachinesLimits)
{
  state.SetMaxLoopPasses(40);
  for (const int to : {39, 40, 41})
    for (const std::string body : {"{n = _i}", "{if (_i > 0) then {n = _i * 2}}"})
    {
      const std::string text = "n = 0; for \"_i\" from 1 to " + std::to_string(to) + " do " + body + "; n";
      const Outcome unwatched = Evaluate(text, false);
      EXPECT_EQ(unwatched.error, to <= 40 ? EvalOK : EvalLoopIterations) << text;
      EXPECT_EQ(unwatched, Evaluate(text, true)) << text;
    }
  state.SetMaxLoopPasses(DefaultMaxLoopPasses);
  for (int depth = 2490; depth <= 2502; depth += 3)
  {
    const std::string text = "f = {if (_this < 1) then {0} else {for \"_k\" from 1 to 1 do {(_this - 1) call f}}}; " +
                             std::to_string(depth) + " call f";
    EXPECT_EQ(Evaluate(text, false), Evaluate(text, true)) << depth;
  }
}

// Loops hold the same memory after them and need the same least budget.
TEST_F(NumberEngine, ACountedLoopHoldsTheSame)
{
  const char Nested[] = "n = 0; for \"_i\" from 1 to 20 do {for \"_j\" from 1 to 9 do {if (_j % 3 == 0) then {n = n + 1}}}; ";
  const char Deep[] = "f = {if (_this < 1) then {0} else {for \"_k\" from 1 to 2 do {(_this - 1) call f}}}; ";
  const std::string texts[] = {
    std::string(Nested) + "[n, heldBytes]",
    std::string(Deep) + "[3 call f, heldBytes, 9 call f, heldBytes, 2 call f, heldBytes]",
  };
  for (const std::string &text : texts) ExpectTheSameUnderABudget(text);
  for (const std::string &text : {std::string(Nested) + "n", std::string(Deep) + "r = 8 call f"})
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

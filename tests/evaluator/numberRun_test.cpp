#include "tests/evaluator/watchedOrNot.h"
#include "engine/Evaluator/evalLimits.h"
#include "essentials/Memory/memoryBudget.h"
#include <string>
#include <utility>

// Code on plain numbers (recursion, ifs, counted loops, globals) gives the
// same watched or not: its results, errors and their positions, the limits
// at the same frame and pass, the memory it leaves held for the statements
// after it, the least budget it needs, and the same end for every charge
// the budget refuses.

namespace
{
class NumberRun : public WatchedOrNot
{
protected:
  NumberRun() { AddHeldBytes(); }
  void TearDown() override
  {
    state.SetMaxLoopPasses(DefaultMaxLoopPasses);
    WatchedOrNot::TearDown();
  }
  // Evaluate, also giving the text of the global name as the run left it.
  std::pair<Outcome, std::string> EvaluateAndRead(const char *text, const char *name, bool watched)
  {
    Watch(watched);
    std::string result = Run(text);
    std::string global = Global(name).GetText().Data();
    state.VarResetGlobals();
    return {Ended(result), global};
  }
  // A text that ends with error (or none), leaving count in the global name
  // watched and not; the error's position the same too unless told apart.
  struct CountedCase
  {
    const char *text;
    EvalError error;
    const char *count;
  };
  template <size_t N>
  void ExpectCounts(const CountedCase (&cases)[N], const char *name)
  {
    for (const CountedCase &c : cases)
    {
      const auto watched = EvaluateAndRead(c.text, name, true);
      const auto unwatched = EvaluateAndRead(c.text, name, false);
      for (const auto &run : {watched, unwatched})
      {
        EXPECT_EQ(run.first.error, c.error) << c.text;
        EXPECT_EQ(run.first.result, watched.first.result) << c.text;
        EXPECT_EQ(run.second, c.count) << c.text;
      }
      EXPECT_EQ(unwatched.first.position, watched.first.position) << c.text;
    }
  }
  // What the budget holds after text's evaluation (its result and globals
  // still held).
  long long HeldAfter(const char *text, bool watched)
  {
    Watch(watched);
    MemoryBudget budget(DefaultMemoryBudget);
    GameValue value = state.EvaluateMultiple(text);
    const long long held = budget.Held();
    value = GameValue();
    state.VarResetGlobals();
    return held;
  }
  // Evaluate under a budget that refuses its n-th charge; pending tells
  // whether the run made fewer charges than n.
  Outcome EvaluateRefusing(const char *text, long long n, bool watched, bool &pending)
  {
    Watch(watched);
    GameValue value;
    {
      MemoryBudget refusing(DefaultMemoryBudget);
      refusing.RefuseCharge(n);
      value = state.EvaluateMultiple(text);
      pending = refusing.RefusalPending();
      state.VarResetGlobals();
    }
    return Ended(value.GetText().Data());
  }
};
} // namespace

// Results worked out by hand from the language's rules (left operands run
// first, an if without else whose condition is false gives nothing, a
// running frame keeps its code when the variable that held it changes).
TEST_F(NumberRun, RecursionIfsAndLoopsOnNumbersGiveTheSame)
{
  const ResultCase results[] = {
    // Recursion of two calls a level, with other operators.
    {"f = {if (_this < 2) then {_this} else {((_this - 1) call f) - ((_this - 2) call f)}}; [5 call f, 7 call f]",
     "[-1,1]"},
    {"f = {if (_this < 1) then {0} else {((_this - 1) call f) max (_this * 3 % 7)}}; 6 call f", "6"},
    {"f = {if (_this <= 1) then {1} else {_this * ((_this - 1) call f)}}; r = 8 call f; [r, r / 8]", "[40320,5040]"},
    {"f = {if (_this < 1) then {1} else {((_this - 1) call f) / 2}}; 3 call f", "0.125"},
    {"f = {if (_this < 1) then {0} else {((_this - 1) call f) + (_this % 3)}}; r = 7 call f; r * 2", "14"},
    {"f = {if (!(_this >= 2)) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; [0 call f, 12 call f]",
     "[0,144]"},
    // Bools as results.
    {"f = {if (_this < 1) then {true} else {((_this - 1) call f) && (_this != 3)}}; [2 call f, 4 call f]",
     "[true,false]"},
    {"f = {if (_this < 1) then {false} else {((_this - 1) call f) || (_this == 3)}}; r = 5 call f; [2 call f, r]",
     "[false,true]"},
    // Ifs within ifs, with and without else: a false condition gives nothing.
    {"f = {if (_this > 0) then {if (_this > 5) then {_this}}}; [3 call f, 7 call f, 0 call f]", "[<null>,7,<null>]"},
    {"f = {if (_this > 0) then {if (_this > 5) then {_this} else {-_this}} else {if (_this < -2) then {1}}}; "
     "[3 call f, 7 call f, -1 call f, -3 call f]",
     "[-3,7,<null>,1]"},
    {"f = {if (_this < 1) then {if (_this < 0) then {5}} else {(_this - 1) call f}}; r = 9 call f; [r, isNil \"r\"]",
     "[<null>,true]"},
    // One function calls another, and two call each other.
    {"g = {_this * 2}; f = {if (_this < 1) then {0} else {((_this - 1) call f) + (_this call g)}}; 4 call f", "20"},
    {"e = {if (_this < 1) then {true} else {(_this - 1) call o}}; o = {if (_this < 1) then {false} else "
     "{(_this - 1) call e}}; [7 call e, 8 call e]",
     "[false,true]"},
    // Locals of the callers, read from inside (the innermost binding), and a
    // call without an argument that sees its caller's "_this".
    {"g = {_k + _this}; f = {_k = 10; 5 call g}; call f", "15"},
    {"f = {if (_this < 1) then {_top} else {(_this - 1) call f}}; call {_top = 7; 30 call f}", "7"},
    // An assignment changes the nearest frame's variable of the name: every
    // level sets the outermost "_d", last to 0; a private one is the level's.
    {"f = {_d = _this; if (_this < 1) then {0} else {((_this - 1) call f) + _d}}; 4 call f", "0"},
    {"f = {private \"_d\"; _d = _this; if (_this < 1) then {0} else {((_this - 1) call f) + _d}}; 4 call f", "10"},
    {"g = {_this * 2}; f = {if (_this < 1) then {0} else {(call g) + ((_this - 1) call f)}}; 3 call f", "12"},
    {"g = 1; f = {if (_this < 1) then {g} else {g = g + 1; (_this - 1) call f}}; [5 call f, g]", "[6,6]"},
    // A value that is no number, met deep inside and passed up.
    {"s = \"end\"; f = {if (_this < 1) then {s} else {(_this - 1) call f}}; r = 20 call f; [r, r + \"!\"]",
     "[\"end\",\"end!\"]"},
    {"s = [1, 2]; f = {if (_this < 1) then {s} else {(_this - 1) call f}}; r = 30 call f; r + [3]", "[1,2,3]"},
    {"f = {if (_this < 1) then {0} else {if (_this == 3) then {\"x\"} else {(_this - 1) call f}}}; "
     "[2 call f, 5 call f]",
     "[0,\"x\"]"},
    // A global code changed while the recursion runs.
    {"h = {_this + 1}; f = {if (_this < 1) then {0} else {if (_this == 2) then {h = {_this * 100}}; "
     "((_this - 1) call f) + (_this call h)}}; [4 call f, 3 call h]",
     "[1000,300]"},
    {"f = {if (_this < 1) then {0} else {if (_this == 2) then {f = {_this * 100}}; ((_this - 1) call f) + _this}}; "
     "[4 call f, 3 call f]",
     "[109,300]"},
    // Globals read and written at every level, one made deep inside.
    {"c = 0; f = {c = c + _this; if (_this < 1) then {0} else {if (_this == 2) then {made = c}; "
     "((_this - 1) call f) + 1}}; r = 4 call f; [r, c, made]",
     "[4,10,9]"},
    // Counted loops nested with an if and global counters.
    {"n = 0; for \"_i\" from 1 to 30 do { for \"_j\" from 1 to 10 do { if (_j % 3 == 0) then { n = n + 1 } } }; n",
     "90"},
    {"n = 0; m = 0; for \"_i\" from 1 to 4 do { for \"_j\" from 1 to 5 do { if (_j % 2 == 0) then { n = n + _i } "
     "else { m = m + 1 } } }; [n, m]",
     "[20,12]"},
    {"f = {if (_this < 1) then {0} else {_s = 0; for \"_i\" from 1 to _this do {if (_i % 2 == 1) then "
     "{_s = _s + _i}}; _s + ((_this - 1) call f)}}; 4 call f",
     "10"},
    {"n = 0; for \"_i\" from 6 to 1 step -2 do { for \"_j\" from 1 to _i do { if (_j > 3) then { n = n + _j } } }; n",
     "19"},
    // The edges of the number range inside a recursion.
    {"f = {if (_this < 1) then {1} else {((_this - 1) call f) * 16777217}}; [(1 call f) == 16777216, "
     "(2 call f) > 2.8e14]",
     "[true,true]"},
    {"f = {if (_this < 1) then {3.4e38} else {((_this - 1) call f) * 10}}; r = 2 call f; [r > 3.4e38, r == r * 2]",
     "[true,true]"},
    {"f = {if (_this < 1) then {1e-40} else {((_this - 1) call f) * 1e-3}}; [(1 call f) > 0, (3 call f) == 0]",
     "[true,true]"},
  };
  // What these give is the watched road's: errors deep inside (a zero
  // divisor where the argument makes it zero, a string or array that an
  // operator cannot take, a nil), with their positions.
  const char *texts[] = {
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + (1 / (_this - 3))}}; r = 6 call f; r + 1",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + (_this % (_this - 2))}}; 5 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + (_this mod (_this - 4))}}; 5 call f",
    "f = {if (_this < 1) then {\"x\"} else {((_this - 1) call f) + 1}}; 5 call f",
    "f = {if (_this < 1) then {0} else {((if (_this == 3) then {[7]} else {_this - 1}) call f) + 1}}; 5 call f",
    "g = \"s\"; f = {if (_this < 1) then {0} else {((if (_this == 3) then {g} else {_this - 1}) call f) + 1}}; "
    "5 call f",
    "f = {if (_this < 1) then {0} else {((if (_this == 3) then {nil} else {_this - 1}) call f) + 1}}; [5 call f]",
    "f = {if (_this < 1) then {undefinedName} else {((_this - 1) call f) + 1}}; [5 call f]",
    "f = {if (_this < 1) then {true} else {((_this - 1) call f) + 1}}; 5 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + (if (_this == 2) then {1})}}; [4 call f]",
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; [12 call f, 1 / 0]",
    "c = 0; f = {c = c + 1; if (_this < 1) then {c / 0} else {((_this - 1) call f) + c}}; 9 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + (_this atan2 2)}}; [3 call f]",
    "h = {_this + 1}; f = {if (_this < 1) then {0} else {if (_this == 2) then {h = 5}; "
    "((_this - 1) call f) + (_this call h)}}; 4 call f",
    // Nils of a type: what an operator or an if gives for a nil operand.
    "f = {if (_this < 1) then {if false then {1}} else {((_this - 1) call f) + 1}}; [3 call f, (3 call f) + 1]",
    "f = {if (_this < 1) then {nil < 1} else {(_this - 1) call f}}; r = 4 call f; [r, if r then {1} else {2}]",
    "g = 1; f = {if (_this == 2) then {g = nil}; if (_this < 1) then {g} else {((_this - 1) call f) + g}}; [4 call f]",
  };
  ExpectTheSame(results, texts);
  EXPECT_EQ(Evaluate(texts[0], true).error, EvalDivZero);
  EXPECT_EQ(Evaluate(texts[1], true).error, EvalDivZero);
  EXPECT_EQ(Evaluate(texts[11], true).error, EvalDivZero);
}

// The frame depth limit: MaxCallStackDepth frames, the text's own counting
// as one. A level of f holds its call's frame and its body's, so the
// 5000th level's call is the last frame and its body is refused; the
// counter tells how many calls began.
TEST_F(NumberRun, TheFrameDepthLimitStopsAtTheSameFrame)
{
  static_assert(MaxCallStackDepth == 10000);
  const CountedCase cases[] = {
    // Levels 4998 .. 0: 4999 calls of two frames each, 9999 frames.
    {"c = 0; f = {c = c + 1; if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; 4998 call f", EvalOK, "4999"},
    // The 5000th call is the 10000th frame; its then body is one too many.
    {"c = 0; f = {c = c + 1; if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; 4999 call f", EvalFrameDepth,
     "5000"},
    {"c = 0; f = {c = c + 1; if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; 6000 call f", EvalFrameDepth,
     "5000"},
    {"c = 0; f = {c = c + 1; if (_this > 0) then {(_this - 1) call f} else {c}}; 4998 call f", EvalOK, "4999"},
    {"c = 0; f = {c = c + 1; if (_this > 0) then {(_this - 1) call f} else {c}}; 4999 call f", EvalFrameDepth, "5000"},
    // Without an if a level is one frame: 9999 calls after the text's.
    {"c = 0; f = {c = c + 1; ((_this - 1) call f) + 1}; 1 call f", EvalFrameDepth, "9999"},
    // A loop's pass is a frame too: the loop, its pass, a call and its body.
    {"c = 0; f = {c = c + 1; for \"_i\" from 1 to 1 do {if (_this > 0) then {(_this - 1) call f}}}; 3000 call f",
     EvalFrameDepth, "2500"},
  };
  ExpectCounts(cases, "c");
}

// Globals that every call writes count each call once, watched or not,
// also where something no number, an error or the depth limit comes only
// at the deepest level (a road that stopped there and ran the calls again
// would count some twice), and a global made there is made once.
TEST_F(NumberRun, GlobalsCountEachCallOnceAlsoWhereTheRunEndsDeepInside)
{
  const CountedCase cases[] = {
    {"s = \"x\"; c = 0; f = {c = c + 1; if (_this < 1) then {s} else {(_this - 1) call f}}; r = 10 call f", EvalOK,
     "11"},
    {"s = \"x\"; c = 0; f = {c = c + 1; if (_this < 1) then {s} else {((_this - 1) call f) + 1}}; r = 10 call f",
     EvalGen, "11"},
    {"c = 0; f = {c = c + 1; if (_this < 1) then {1 / 0} else {((_this - 1) call f) + 1}}; r = 10 call f", EvalDivZero,
     "11"},
    {"c = 0; f = {c = c + _this; if (_this < 1) then {[c]} else {((_this - 1) call f) + [_this]}}; r = 10 call f",
     EvalOK, "55"},
    {"c = 0; f = {c = c + 2; if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 5000 call f",
     EvalFrameDepth, "10000"},
  };
  ExpectCounts(cases, "c");
  const CountedCase made[] = {
    {"s = nil; f = {if (_this == 3) then {made = _this * 2}; if (_this < 1) then {s} else {(_this - 1) call f}}; "
     "r = [10 call f]",
     EvalOK, "6"},
    {"f = {if (_this == 3) then {made = _this * 2}; if (_this < 1) then {[]} else {((_this - 1) call f) + 1}}; "
     "r = 10 call f",
     EvalGen, "6"},
  };
  ExpectCounts(made, "made");
}

// A counted loop stops after the host's pass limit at the same pass watched
// or not, also inside a recursion and inside an outer loop (the limit holds
// for each loop on its own). The loop ends with the limit's error and the
// code around it runs on to its frame's end (m is set, and the levels
// below the first loop's run theirs: 40 + 40 + 30 + 20 + 10 passes); the
// evaluation then ends with the error, which names the last instruction
// that ran: also where the pass ends in an update of a global from itself,
// whose operator takes its assignment with it on the unwatched road.
TEST_F(NumberRun, TheLoopPassLimitStopsAtTheSamePass)
{
  const CountedCase cases[] = {
    {"n = 0; for \"_i\" from 1 to 40 do { if (_i > 0) then { n = n + 1 } }", EvalOK, "40"},
    {"n = 0; for \"_i\" from 1 to 41 do { if (_i > 0) then { n = n + 1 } }", EvalLoopIterations, "40"},
    {"n = 0; for \"_i\" from 1 to 41 do { n = n + 1; _l = _i }", EvalLoopIterations, "40"},
    {"n = 0; for \"_i\" from 1 to 41 do { if (_i > 0) then { n = n + 1 }; m = n * 2 }; m = m + 1", EvalLoopIterations,
     "40"},
    {"n = 0; for \"_i\" from 1 to 8 do { for \"_j\" from 1 to 40 do { n = n + 1 } }", EvalOK, "320"},
    {"n = 0; for \"_i\" from 1 to 41 do { for \"_j\" from 1 to 2 do { n = n + 1 } }", EvalLoopIterations, "80"},
    {"n = 0; for \"_i\" from 1 to 41 do { for \"_j\" from 1 to 2 do { n = n + 1; _l = _j } }", EvalLoopIterations,
     "80"},
    {"n = 0; f = {if (_this < 1) then {0} else {for \"_i\" from 1 to (_this * 10) do { n = n + 1; _l = n }; "
     "(_this - 1) call f}}; 5 call f",
     EvalLoopIterations, "140"},
    {"n = 0; f = {if (_this < 1) then {0} else {for \"_i\" from 1 to (_this * 10) do { n = n + 1 }; "
     "(_this - 1) call f}}; 4 call f",
     EvalOK, "100"},
  };
  state.SetMaxLoopPasses(40);
  ExpectCounts(cases, "n");
  EXPECT_EQ(EvaluateAndRead(cases[3].text, "m", false).second, "81");
  EXPECT_EQ(EvaluateAndRead(cases[3].text, "m", true).second, "81");
}

// What a run leaves held for the statements after it in the same
// evaluation is the same watched or not: the value stack and the call
// stack keep the capacity the deepest run gave them, and a global made deep
// inside is there; a deep run that follows shallow ones grows them.
TEST_F(NumberRun, WhatARunLeavesHeldIsTheSame)
{
  const char *texts[] = {
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; "
    "[heldBytes, 3 call f, heldBytes, 18 call f, heldBytes, 3 call f, heldBytes]",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; "
    "[heldBytes, 5 call f, heldBytes, 40 call f, heldBytes, 100 call f, heldBytes, 3000 call f, heldBytes]",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 31 call f; a = heldBytes; r = 32 call f; "
    "b = heldBytes; r = 33 call f; [a, b, heldBytes]",
    "f = {if (_this == 7) then {made = [_this]}; if (_this < 1) then {0} else {(_this - 1) call f}}; "
    "[heldBytes, 20 call f, heldBytes, made]",
    "n = 0; f = {if (_this < 1) then {0} else {for \"_i\" from 1 to 3 do {if (_i > 1) then {n = n + 1}}; "
    "((_this - 1) call f) + n}}; [heldBytes, 50 call f, heldBytes]",
    // The first run of a fresh machine is deep.
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; [70 call f, heldBytes]",
    // A string met at the deepest level.
    "s = \"x\"; f = {if (_this < 1) then {s} else {(_this - 1) call f}}; [heldBytes, 100 call f, heldBytes]",
    // Depths that go up and down across the 64 contexts kept.
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = []; "
    "for \"_k\" from 1 to 6 do {r set [count r, (29 + _k % 4) call f]; r set [count r, heldBytes]}; r",
  };
  for (const char *text : texts)
  {
    EXPECT_EQ(Evaluate(text, false), Evaluate(text, true)) << text;
    EXPECT_EQ(HeldAfter(text, false), HeldAfter(text, true)) << text;
  }
  // The call stack alone of 2003 frames holds 2458 entries of 8 bytes
  // (grown by half from 64): the deep run leaves more than 19000 bytes.
  const ResultCase grown[] = {
    {"f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 3 call f; a = heldBytes; "
     "r = 1000 call f; b = heldBytes; [b - a > 19000]",
     "[true]"},
  };
  ExpectTheSame(grown);
}

// The least budget is the same watched or not for recursion of several
// depths (around the 64 frames and contexts that fit before their stacks
// grow), for a global made deep inside, and for a deep run followed by a
// statement that needs most of the budget.
TEST_F(NumberRun, TheLeastBudgetIsTheSameForRecursionOfSeveralDepths)
{
  const char *texts[] = {
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = 12 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 29 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 31 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 47 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 300 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 3 call f; r = 40 call f; r = 3 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 0; "
    "for \"_k\" from 1 to 6 do {r = r + ((29 + _k % 4) call f)}",
    "s = \"x\"; f = {if (_this < 1) then {s} else {(_this - 1) call f}}; r = 100 call f",
    "f = {if (_this == 20) then {made = [1, 2, 3]}; if (_this < 1) then {0} else {(_this - 1) call f}}; "
    "r = 40 call f",
    "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = 200 call f; a = []; a resize 20000",
    "n = 0; for \"_i\" from 1 to 20 do { for \"_j\" from 1 to 20 do { if (_j % 3 == 0) then { n = n + 0.5 } } }; "
    "a = []; a resize 5000",
  };
  for (const char *text : texts)
  {
    const long long unwatched = LeastBudget(text, false);
    EXPECT_LT(unwatched, 64LL << 20) << text;
    EXPECT_EQ(LeastBudget(text, true), unwatched) << text;
  }
}

// Refusing each charge of a small recursion in turn ends the same watched
// or not: the same charges are made in the same order, and each refusal
// ends the evaluation with VALUE_SIZE and no value (or, refused where
// nothing needed it, with the result).
TEST_F(NumberRun, EachRefusedChargeEndsTheSameWatchedOrNot)
{
  const char *texts[] = {
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = 5 call f; [r, r * 2]",
    "f = {if (_this == 2) then {made = _this * 3}; if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; "
    "[4 call f, made]",
  };
  const char *results[] = {"[5,10]", "[4,6]"};
  for (int t = 0; t < 2; ++t)
  {
    bool finished = false;
    int refused = 0;
    for (long long n = 1; n < 100000 && !finished; ++n)
    {
      bool pendingWatched, pending;
      const Outcome watched = EvaluateRefusing(texts[t], n, true, pendingWatched);
      const Outcome unwatched = EvaluateRefusing(texts[t], n, false, pending);
      ASSERT_EQ(unwatched, watched) << texts[t] << " refusing charge " << n;
      ASSERT_EQ(pending, pendingWatched) << texts[t] << " refusing charge " << n;
      finished = pending;
      if (finished || unwatched.error == EvalOK) EXPECT_EQ(unwatched.result, results[t]) << n;
      else
      {
        EXPECT_EQ(unwatched.error, EvalValueSize) << n;
        EXPECT_EQ(unwatched.result, "<null>") << n;
        ++refused;
      }
    }
    EXPECT_TRUE(finished) << texts[t];
    EXPECT_GT(refused, 10) << texts[t];
  }
}

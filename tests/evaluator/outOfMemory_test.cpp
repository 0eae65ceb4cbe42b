// Memory that runs out inside an evaluation, and the memory budget that the
// host sets for one: the evaluation ends with VALUE_SIZE instead of an
// abort, and the engine is left ready for the next one.
#include "engine/Evaluator/evalLimits.h"
#include "essentials/Memory/memoryBudget.h"
#include "tests/evaluator/flowTest.h"
#include "tests/support/testSupport.h"
#include <climits>
#include <cstdio>
#include <string>

using OutOfMemoryTest = FlowEngineTest;

namespace
{
constexpr long long MB = 1LL << 20;

std::string Repeated(const char *piece, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The engine as a new evaluation expects it: the outermost context only,
// nothing bound, and an evaluation that gives its value.
bool EngineWorks(GameState &state)
{
  state.SetError(EvalOK);
  state.VarResetGlobals();
  if (state.GetContextDepth() != 1 || state.GetGlobalVariables() || state.GetVMContext()) return false;
  GameValue value = state.EvaluateMultiple("x = [1, 2]; (count x) + 1");
  return state.GetLastError() == EvalOK && value.GetText() == "3";
}

} // namespace

// Each road on which memory can run out, in a child whose address space may
// grow only by the row's headroom (no budget of the engine's stands in the
// way): the compile of a long text, array literals made at run time, frames
// nested by recursion once values hold the memory, and a built-in that
// builds a large value.
TEST_F(OutOfMemoryTest, RunningOutEndsTheEvaluationOnEveryRoad)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  // Values fill the memory first, in ever smaller arrays (the run goes on
  // after a built-in ran out), until what is left cannot hold the frames of
  // the recursion that follows.
  const std::string frames =
    "b1 = []; b1 resize 1000000; b2 = []; b2 resize 60000; b3 = []; b3 resize 4000; a = []; "
    "for \"_i\" from 0 to 1000 do {a set [count a, b1 + [1]]}; "
    "for \"_i\" from 0 to 1000 do {a set [count a, b2 + [1]]}; "
    "for \"_i\" from 0 to 1000 do {a set [count a, b3 + [1]]}; "
    "f = {if (_this > 0) then {(_this - 1) call f}}; 4900 call f; count a";
  struct Case
  {
    const char *road;
    std::string text;
    long long headroom;
  } cases[] = {
    // 12 MB of statements: nine million instructions, 72 MB of compiled code.
    {"compile", Repeated("x=1;", 3000000), 48 * MB},
    // Four million arrays of eight items, hundreds of bytes each.
    {"literal",
     "a = []; a resize 4000000; for \"_i\" from 0 to 3999999 do {a set [_i, [_i, 2, 3, 4, 5, 6, 7, 8]]}; 1",
     64 * MB},
    {"frame", frames, 64 * MB},
    // A thousand copies of an array of four million items.
    {"built-in",
     "big = []; big resize 3999999; a = []; for \"_i\" from 0 to 1000 do {a set [_i, big + [1]]}; count a",
     200 * MB},
  };
  for (const Case &c : cases)
    ExpectZeroUnderMemoryLimitInFreshProcess(
      static_cast<unsigned long long>(c.headroom),
      [&] {
        state.SetMemoryBudget(LLONG_MAX);
        state.EvaluateMultiple(c.text.c_str());
        if (state.GetLastError() != EvalValueSize) return 1;
        return EngineWorks(state) ? 0 : 2;
      },
      c.road);
}

// Every allocation of an evaluation refused in turn: with the budget raised
// step by step from nothing, each run ends either with VALUE_SIZE (in the
// compile, a literal, a frame or a built-in, wherever the budget ran out)
// or, once the budget suffices, with the script's value; the engine works
// after each.
TEST_F(OutOfMemoryTest, EachRefusedAllocationEndsTheEvaluationCleanly)
{
  const char *text = "a = [1, 2, 3]; n = 0; {n = n + _x} forEach a; t = (str n) + \"!\"; "
                     "r = [n] call {_this + [count _this]}; [t, r]";
  int refused = 0;
  bool finished = false;
  for (long long budget = 0; budget < 4 * MB && !finished; budget += 8)
  {
    state.SetMemoryBudget(budget);
    std::string result = Run(text);
    if (Error() == EvalOK)
    {
      EXPECT_EQ(result, "[\"6!\",[6,1]]") << budget;
      finished = true;
    }
    else
    {
      ASSERT_EQ(Error(), EvalValueSize) << budget;
      EXPECT_EQ(result, "<null>") << budget;
      ++refused;
    }
    state.SetMemoryBudget(DefaultMemoryBudget);
    ASSERT_TRUE(EngineWorks(state)) << budget;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
}

// The memory of compiled code goes back as the code is dropped, also while
// other code lives (a small script kept, as a host keeps the script it runs
// per pixel): in a child whose address space may grow by a little more than
// either holds alone, arrays as large as half a million statements of code
// are built after that code was compiled and dropped.
TEST_F(OutOfMemoryTest, DroppedCodeGivesItsMemoryBackWhileOtherCodeLives)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  const std::string text = Repeated("x=1;", 500000);
  ExpectZeroUnderMemoryLimitInFreshProcess(
    140 * MB,
    [&] {
      Ref<GameDataCode> kept = state.CompileCode("r = 1; g = 1;", nullptr);
      if (!state.CompileCode(RString(text.c_str()), nullptr)) return 1;
      GameValue count = state.EvaluateMultiple(
        "a = []; for \"_i\" from 1 to 600000 do {a set [count a, [_i, 2, 3, 4]]}; count a");
      if (state.GetLastError() != EvalOK || count.GetScalar() != 600000.0f) return 2;
      return kept && kept->IsCompiled() ? 0 : 3;
    },
    "arrays after dropped code");
}

// An allocator that refuses one allocation, whatever its size: for every n,
// the n-th allocation of a compile and evaluation fails; each such run ends
// with VALUE_SIZE and no value, and the engine works after it. The loop
// ends with the first n past the run's last allocation.
TEST_F(OutOfMemoryTest, EachAllocationRefusedInTurnEndsTheEvaluationCleanly)
{
  const char *text = "a = [1, 2, 3]; n = 0; {n = n + _x} forEach a; t = (str n) + \"!\"; "
                     "r = [n] call {if (_this select 0 > 1) then {_this + [count _this]} else {[]}}; [t, r]";
  bool finished = false;
  int refused = 0;
  for (long long n = 1; n < 100000 && !finished; ++n)
  {
    GameValue value;
    {
      MemoryBudget refusing(DefaultMemoryBudget);
      refusing.RefuseCharge(n);
      value = state.EvaluateMultiple(text);
      finished = refusing.RefusalPending();
    }
    const std::string result = value.GetText().Data();
    if (finished || Error() == EvalOK) EXPECT_EQ(result, "[\"6!\",[6,1]]") << n;
    else
    {
      ASSERT_EQ(Error(), EvalValueSize) << n;
      EXPECT_EQ(result, "<null>") << n;
      ++refused;
    }
    ASSERT_TRUE(EngineWorks(state)) << n;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 20);
}

// The values a script makes are bounded together: a thousand arrays of four
// million items (tens of gigabytes) end with VALUE_SIZE once they hold the
// budget, and the process's memory peaks near it. The address-space limit
// only keeps a budget that failed from taking the machine.
TEST_F(OutOfMemoryTest, ABudgetBoundsWhatTheValuesHoldTogether)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  const long long budget = 256 * MB;
  ExpectZeroUnderMemoryLimitInFreshProcess(
    1024 * MB,
    [&] {
      const long long before = PeakResidentBytes();
      state.SetMemoryBudget(budget);
      state.EvaluateMultiple(
        "big = []; big resize 3999999; a = []; for \"_i\" from 0 to 1000 do {a set [_i, big + [1]]}; count a");
      const long long growth = PeakResidentBytes() - before;
      if (state.GetLastError() != EvalValueSize) return 1;
      // Each copy holds 32 MB: the budget takes several before it refuses.
      if (growth < budget / 2 || growth > budget + 64 * MB) return 2;
      return EngineWorks(state) ? 0 : 3;
    },
    "a thousand large arrays");
}

// A budget already in force on the thread (the host's own) bounds the
// evaluation in place of the engine's.
TEST_F(OutOfMemoryTest, TheHostsBudgetInForceBoundsTheEvaluation)
{
  const char *text = "big = []; big resize 3999999; c = big + [1]; 1";
  {
    MemoryBudget host(16 * MB);
    Run(text);
    EXPECT_EQ(Error(), EvalValueSize);
  }
  state.VarResetGlobals();
  EXPECT_EQ(Run(text), "1");
  EXPECT_EQ(Error(), EvalOK);
}

// Compiled code counts in the budget: each statement of `x = 1;` holds at
// least a statement boundary, a constant and an assignment instruction, and
// all of it is given back with the code.
TEST_F(OutOfMemoryTest, CompiledInstructionsAreCharged)
{
  constexpr int Statements = 10000;
  const std::string text = Repeated("x = 1; ", Statements);
  const long long least = Statements * 3 * static_cast<long long>(sizeof(InstructionWord));
  MemoryBudget host(1024 * MB);
  Ref<GameDataCode> code = state.CompileCode(RString(text.c_str()), nullptr);
  ASSERT_TRUE(code && code->IsCompiled());
  EXPECT_GE(host.Held(), least);
  code = nullptr;
  EXPECT_LT(host.Held(), 1024);
}

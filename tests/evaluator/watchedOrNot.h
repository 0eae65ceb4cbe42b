#pragma once
// The fixture of the tests that check the machine's shortcuts against the
// road of one instruction at a time.
#include "tests/evaluator/flowTest.h"
#include "essentials/Memory/memoryBudget.h"
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

// What an evaluation gives: its result's text, its error and the error's
// position.
struct Outcome
{
  std::string result;
  EvalError error;
  int position;
  bool operator==(const Outcome &) const = default;
};
inline void PrintTo(const Outcome &outcome, std::ostream *out)
{
  *out << outcome.result << " (error " << outcome.error << " at " << outcome.position << ")";
}

// Its tests compare a run that nothing watches, where the machine may
// take its shortcuts, with a run under an instruction budget, where every
// instruction runs on its own road.
class WatchedOrNot : public FlowEngineTest
{
protected:
  // Adds the test nular "heldBytes": the bytes that the budget in force
  // holds (-1 without one). Read in a statement after a run, it shows what
  // the run left held.
  void AddHeldBytes()
  {
    state.NewNularOperator(GameNular(GameScalar, "heldBytes", [](GameValue &r, GameState &) -> GameValue & {
      const MemoryBudget *budget = MemoryBudget::Current();
      return r = GameValue(static_cast<float>(budget ? budget->Held() : -1));
    }));
  }
  void TearDown() override
  {
    state.SetInstructionBudget(-1);
    FlowEngineTest::TearDown();
  }
  // The evaluations from now on run watched or not.
  void Watch(bool watched) { state.SetInstructionBudget(watched ? 1LL << 40 : -1); }
  // The last evaluation's outcome, given its result's text.
  Outcome Ended(std::string result)
  {
    return Outcome{std::move(result), Error(), state.GetContext()->_errorPosition._pos};
  }
  Outcome Evaluate(const std::string &text, bool watched)
  {
    Watch(watched);
    std::string result = Run(text.c_str());
    state.VarResetGlobals();
    return Ended(result);
  }
  // Each case gives its result without an error where nothing watches, and
  // each case and text the same outcome watched as not.
  template <size_t N>
  void ExpectTheSame(const ResultCase (&results)[N])
  {
    for (const ResultCase &c : results)
    {
      const Outcome unwatched = Evaluate(c.text, false);
      EXPECT_EQ(unwatched.result, c.result) << c.text;
      EXPECT_EQ(unwatched.error, EvalOK) << c.text;
      EXPECT_EQ(unwatched, Evaluate(c.text, true)) << c.text;
    }
  }
  template <size_t N, size_t M>
  void ExpectTheSame(const ResultCase (&results)[N], const char *const (&texts)[M])
  {
    ExpectTheSame(results);
    for (const char *text : texts) EXPECT_EQ(Evaluate(text, false), Evaluate(text, true)) << text;
  }
  // The least memory budget under which text runs without an error.
  long long LeastBudget(const std::string &text, bool watched)
  {
    long long low = 0, high = 64LL << 20; // fails at low, succeeds at high
    while (high - low > 1)
    {
      const long long mid = low + (high - low) / 2;
      bool succeeded;
      {
        MemoryBudget budget(mid);
        succeeded = Evaluate(text, watched).error == EvalOK;
      }
      (succeeded ? high : low) = mid;
    }
    return high;
  }
};

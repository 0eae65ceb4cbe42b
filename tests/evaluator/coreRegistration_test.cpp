// The engine's first use registers the core language: outside the budget of
// the evaluation that happens to come first, and either whole or not at all,
// so that memory running out in it spoils no later evaluation. Each test
// starts in a fresh process, where no engine has been used yet.
#include "engine/Evaluator/gameState.h"
#include "essentials/Memory/memoryBudget.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace
{
constexpr long long KB = 1LL << 10;

// Takes every block the heap can give (under RunWithMemoryLimit, where it
// cannot grow far) but room bytes of one piece, so that the allocations
// after it run out once they need more; gives it all back when it goes.
class HeapFiller
{
  void *_blocks = nullptr; // each block's first word points to the one taken before

public:
  explicit HeapFiller(size_t room)
  {
    void *kept = malloc(room);
    // Large blocks first, then ever smaller ones for the gaps they leave.
    for (size_t size : {size_t(64) << 10, size_t(4) << 10, size_t(256), size_t(32)})
      while (void *block = malloc(size))
      {
        *static_cast<void **>(block) = _blocks;
        _blocks = block;
      }
    free(kept);
  }
  ~HeapFiller()
  {
    while (_blocks)
    {
      void *before = *static_cast<void **>(_blocks);
      free(_blocks);
      _blocks = before;
    }
  }
  HeapFiller(const HeapFiller &) = delete;
  HeapFiller &operator=(const HeapFiller &) = delete;
};

// 0 when the engine answers the core language rightly with the default
// budget: a sum, a built-in that makes a string, and as many built-ins and
// types as an engine that never ran out.
int CoreWorks(GameState &state)
{
  state.SetMemoryBudget(DefaultMemoryBudget);
  if (std::string(state.Evaluate("1 + 2").GetText().Data()) != "3" || state.GetLastError() != EvalOK) return 10;
  if (std::string(state.Evaluate("str 5").GetText().Data()) != "\"5\"" || state.GetLastError() != EvalOK) return 11;
  GameState whole;
  if (state.GetFunctionTable().Count() != whole.GetFunctionTable().Count() ||
      state.GetOperatorTable().Count() != whole.GetOperatorTable().Count() ||
      state.GetNularTable().Count() != whole.GetNularTable().Count() ||
      state.GetTypeList().Size() != whole.GetTypeList().Size())
    return 12;
  return 0;
}
} // namespace

// The registration (some 300 KB of tables) is charged to no budget: under a
// budget far too small for it, the first evaluation still gets as far as its
// own memory allows; with none at all it ends with VALUE_SIZE. The engine
// works afterwards either way.
TEST(CoreRegistration, IsChargedToNoBudget)
{
  struct Case
  {
    long long budget;
    EvalError error;
    const char *value;
  } cases[] = {{64 * KB, EvalOK, "3"}, {0, EvalValueSize, "<null>"}};
  for (const Case &c : cases)
    ExpectZeroInFreshProcess(
      [&] {
        GameState state;
        state.SetMemoryBudget(c.budget);
        GameValue value = state.Evaluate("1 + 2");
        if (state.GetLastError() != c.error) return 1;
        if (std::string(value.GetText().Data()) != c.value) return 2;
        return CoreWorks(state);
      },
      "budget " + std::to_string(c.budget));
}

// The heap runs out part-way through the registration: that evaluation ends
// with VALUE_SIZE, and the next one registers the core afresh, whole.
TEST(CoreRegistration, HeapRunningOutPartWayLeavesNothingRegistered)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  ExpectZeroUnderMemoryLimitInFreshProcess(
    64 << 20,
    [] {
      GameState state;
      {
        HeapFiller full(64 * KB);
        state.Evaluate("1 + 2");
        if (state.GetLastError() != EvalValueSize) return 1;
      }
      return CoreWorks(state);
    },
    "heap full during the registration");
}

// Per-pixel scripts on plain numbers (recursion, counted loops with an if)
// where nothing watches the run (no instruction budget), against the same
// scripts under the pixel's instruction budget: the same pixels, and the
// same least memory budget whether the script is compiled once or for every
// pixel (what a run keeps beside code compiled once is charged to no pixel).
#include "tests/procedural/proceduralTestUtil.h"
#include <string>

using NumberScripts = PictureScriptTest;

namespace
{
const char *const Scripts[] = {
  "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = (12 call f) / 255",
  "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = (100 call f) / 255",
  // A depth of its own for each pixel: 40 to 80 levels across a row.
  "f = {if (_this < 1) then {0} else {((_this - 1) call f) + 1}}; r = ((60 + u * 20) call f) / 255",
  "n = 0; for \"_i\" from 1 to 20 do { for \"_j\" from 1 to 10 do { if (_j % 3 == 0) then { n = n + 1 } } }; "
  "r = n / 255",
  // No number at the deepest level.
  "s = [1, 2]; f = {if (_this < 1) then {s} else {(_this - 1) call f}}; r = (count (70 call f)) / 4",
};

ProceduralOptions Options(bool watched, bool once, long long memoryBudget = DefaultPixelMemoryBudget)
{
  ProceduralOptions options;
  options.compileOnce = once;
  options.budget = watched ? DefaultPixelScriptBudget : -1;
  options.memoryBudget = memoryBudget;
  return options;
}

// The least budget at which the 2 x 2 generator succeeds, to a byte.
long long LeastBudget(const char *script, bool watched, bool once)
{
  long long low = 0, high = 64LL << 20; // fails at low, succeeds at high
  while (high - low > 1)
  {
    const long long mid = low + (high - low) / 2;
    (Generate(2, 2, script, Options(watched, once, mid)).result == 0 ? high : low) = mid;
  }
  return high;
}
} // namespace

TEST_F(NumberScripts, PixelsAreTheSameWatchedOrNot)
{
  for (const char *script : Scripts)
  {
    const Generated watched = Generate(4, 4, script, Options(true, true));
    ASSERT_EQ(watched.result, 0) << script << watched.errors;
    for (bool once : {true, false})
    {
      const Generated unwatched = Generate(4, 4, script, Options(false, once));
      EXPECT_EQ(unwatched.result, 0) << script;
      EXPECT_EQ(unwatched.errors, "") << script;
      EXPECT_EQ(PixelsOf(unwatched.picture), PixelsOf(watched.picture)) << script;
    }
  }
  // 144 of 255, the twelfth Fibonacci number, in the red channel: the same
  // pixel as a script that sets it plainly.
  EXPECT_EQ(PixelsOf(Generate(4, 4, Scripts[0], Options(false, true)).picture),
            PixelsOf(Generate(4, 4, "r = 144 / 255", Options(true, true)).picture));
}

TEST_F(NumberScripts, LeastBudgetIsTheSameWatchedOrNotCompiledOnceOrPerPixel)
{
  for (const char *script : Scripts)
  {
    const long long least = LeastBudget(script, false, true);
    EXPECT_LT(least, 64LL << 20) << script;
    EXPECT_EQ(LeastBudget(script, false, false), least) << script;
    EXPECT_EQ(LeastBudget(script, true, true), least) << script;
  }
}

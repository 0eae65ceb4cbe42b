/*
 * Checks the random generator against a second form of its step: the next state is 12345 minus the
 * state times the multiplier, kept to 31 bits, and the value is that state divided by 2^31. The
 * cases cover the seed, a long run and rounding near 1.
 */
#include "essentials/globalRandom.h"
#include "essentials/appFrame.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>

namespace
{
constexpr uint32_t Multiplier = 1043968403u;
constexpr uint32_t Mask = 0x7FFFFFFFu;

// The same step in 64-bit signed arithmetic, reduced modulo 2^31.
uint32_t ReferenceStep(uint32_t state)
{
  // The product stays below 2^61, so 64 bits hold it. The remainder takes the dividend's sign:
  // from 3256 it is -1841976687, which the next line turns into 305506961.
  int64_t next = (12345 - static_cast<int64_t>(state) * Multiplier) % 2147483648LL;
  if (next < 0) next += 2147483648LL;
  return static_cast<uint32_t>(next);
}

// The state whose successor is target.
uint32_t Predecessor(uint32_t target)
{
  uint32_t inverse = Multiplier; // Newton's iteration for the inverse mod 2^32
  // An odd number is its own inverse in the low 3 bits and each round doubles the correct bits, so
  // five rounds are more than enough for 32.
  for (int i = 0; i < 5; ++i) inverse *= 2u - Multiplier * inverse;
  return ((12345u - target) * inverse) & Mask;
}

struct TickHost : AppFrameFunctions
{
  int TickCount() override { return 100; }
};
} // namespace

TEST(GlobalRandom, StartsFromSeed3256)
{
  EXPECT_EQ(GlobalRandom.GetState(), 3256u);
  RandomGenerator gen;
  EXPECT_EQ(gen.GetState(), 3256u);
  float first = gen.RandomValue();
  EXPECT_EQ(gen.GetState(), 305506961u);
  EXPECT_EQ(first, static_cast<float>(305506961.0 / 2147483648.0));
  EXPECT_NEAR(first, 0.14226277f, 1e-7f);
}

TEST(GlobalRandom, SeedAddsTheHostTickCount)
{
  TickHost host;
  AppFrameFunctions *old = AppFrameFunctionsHook;
  // Must be set before gen is made, as the constructor reads the tick count: 3256 + 100 = 3356.
  AppFrameFunctionsHook = &host;
  RandomGenerator gen;
  AppFrameFunctionsHook = old;
  EXPECT_EQ(gen.GetState(), 3356u);
}

TEST(GlobalRandom, SequenceFollowsTheStepInThirtyOneBits)
{
  RandomGenerator gen(3256);
  uint32_t state = 3256;
  for (int i = 0; i < 5000; ++i)
  {
    state = ReferenceStep(state);
    float value = gen.RandomValue();
    ASSERT_EQ(gen.GetState(), state) << i;
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
}

TEST(GlobalRandom, LargestStatesStayBelowOne)
{
  const float belowOne = std::nextafter(1.0f, 0.0f);
  // Floats just below 1 lie 128 states apart. Mask - 63 is 2^31 - 64, a tie that plain rounding
  // would take up to 1.
  for (uint32_t state : {Mask, Mask - 1, Mask - 63})
    EXPECT_EQ(RandomGenerator::StateToValue(state), belowOne) << state;
  // Below the rounding boundary the plain rounding holds.
  EXPECT_EQ(RandomGenerator::StateToValue(Mask - 64), belowOne);
  EXPECT_EQ(RandomGenerator::StateToValue(Mask - 200), static_cast<float>((Mask - 200) / 2147483648.0));
  EXPECT_EQ(RandomGenerator::StateToValue(0), 0.0f);

  // Through the generator: the step that lands on the largest state.
  RandomGenerator gen(Predecessor(Mask));
  EXPECT_EQ(gen.RandomValue(), belowOne);
  EXPECT_EQ(gen.GetState(), Mask);
}

/*
 * Checks the power-of-two test and the rounding up at ordinary sizes, zero, negatives and the int
 * limits.
 */
#include "img/Picture/powerOfTwo.h"
#include <climits>
#include <gtest/gtest.h>

TEST(PowerOfTwo, OneBitSetOrNotPositive)
{
  for (int n : {1, 2, 4, 256, 512, 1 << 30, 0, -1, -640, INT_MIN}) EXPECT_TRUE(IsPowerOfTwo(n)) << n;
  for (int n : {3, 6, 480, 640, 1023, (1 << 30) + 1, INT_MAX}) EXPECT_FALSE(IsPowerOfTwo(n)) << n;
}

TEST(PowerOfTwo, RoundsUpToTheNextPower)
{
  // No power above 1 << 30 fits an int, so larger inputs come down to it.
  const int cases[][2] = {{INT_MIN, 1}, {0, 1},       {1, 1},          {2, 2},          {3, 4},
                          {5, 8},       {640, 1024},  {1024, 1024},    {1025, 2048},    {1 << 30, 1 << 30},
                          {(1 << 30) + 1, 1 << 30},   {INT_MAX, 1 << 30}};
  for (const auto &c : cases) EXPECT_EQ(RoundUpToPowerOfTwo(c[0]), c[1]) << c[0];
}

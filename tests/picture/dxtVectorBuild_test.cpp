/*
 * Tests how the encoder's vector build is chosen at run time: a supported build takes effect, an
 * unsupported one is refused and leaves the choice alone, and the best choice is the widest
 * supported.
 */
#include <gtest/gtest.h>
#include "img/Picture/dxtVectorBuild.h"

namespace {

const DXTVectorBuild AllBuilds[] = {DXTVectorBuild::Baseline, DXTVectorBuild::Avx2, DXTVectorBuild::Avx512};

// The widest build this processor runs, worked out from the support checks.
DXTVectorBuild Widest()
{
  // Relies on AllBuilds running from narrowest to widest, so the last supported entry wins.
  DXTVectorBuild widest = DXTVectorBuild::Baseline;
  for (DXTVectorBuild b : AllBuilds)
    if (DXTVectorBuildSupported(b)) widest = b;
  return widest;
}

TEST(DxtVectorBuild, TheBaselineRunsEverywhere) { EXPECT_TRUE(DXTVectorBuildSupported(DXTVectorBuild::Baseline)); }

TEST(DxtVectorBuild, ASupportedBuildIsChosenAnUnsupportedOneLeavesTheChoice)
{
  for (DXTVectorBuild b : AllBuilds)
  {
    SCOPED_TRACE(static_cast<int>(b));
    // Each round starts from Baseline so that a refused build has a known choice to leave in
    // place.
    ASSERT_TRUE(UseDXTVectorBuild(DXTVectorBuild::Baseline));
    EXPECT_EQ(UseDXTVectorBuild(b), DXTVectorBuildSupported(b));
    EXPECT_EQ(ChosenDXTVectorBuild(), DXTVectorBuildSupported(b) ? b : DXTVectorBuild::Baseline);
  }
  UseBestDXTVectorBuild();
}

TEST(DxtVectorBuild, TheBestIsTheWidestSupported)
{
  ASSERT_TRUE(UseDXTVectorBuild(DXTVectorBuild::Baseline));
  UseBestDXTVectorBuild();
  EXPECT_EQ(ChosenDXTVectorBuild(), Widest());
}

} // namespace

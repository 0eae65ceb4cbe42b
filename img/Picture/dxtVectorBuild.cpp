/*
 * Keeps one process-wide build number: the first use settles it on the widest supported build, and
 * an explicit choice overwrites whatever is there.
 */
#include "img/Picture/dxtVectorBuild.h"

namespace {

DXTVectorBuild BestBuild()
{
  for (DXTVectorBuild build : {DXTVectorBuild::Avx512, DXTVectorBuild::Avx2})
    if (DXTVectorBuildSupported(build)) return build;
  return DXTVectorBuild::Baseline;
}

void Choose(DXTVectorBuild build)
{
  DXTVectorBuildChoice::chosen.store(static_cast<int>(build), std::memory_order_relaxed);
}

} // namespace

// A choice made meanwhile on another thread stays.
DXTVectorBuild DXTVectorBuildChoice::ChooseFirst()
{
  int expected = -1;
  const int best = static_cast<int>(BestBuild());
  // A failed exchange copies the value already stored into expected, so a negative expected means
  // this thread's own pick went in.
  chosen.compare_exchange_strong(expected, best, std::memory_order_relaxed);
  return static_cast<DXTVectorBuild>(expected < 0 ? best : expected);
}

bool UseDXTVectorBuild(DXTVectorBuild build)
{
  if (!DXTVectorBuildSupported(build)) return false;
  Choose(build);
  return true;
}

void UseBestDXTVectorBuild() { Choose(BestBuild()); }

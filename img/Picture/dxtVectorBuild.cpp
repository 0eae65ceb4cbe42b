#include "img/Picture/dxtVectorBuild.h"
#include <atomic>

namespace {

DXTVectorBuild BestBuild()
{
  for (DXTVectorBuild build : {DXTVectorBuild::Avx512, DXTVectorBuild::Avx2})
    if (DXTVectorBuildSupported(build)) return build;
  return DXTVectorBuild::Baseline;
}

std::atomic<DXTVectorBuild> &Chosen()
{
  static std::atomic<DXTVectorBuild> chosen{BestBuild()};
  return chosen;
}

} // namespace

DXTVectorBuild ChosenDXTVectorBuild() { return Chosen().load(std::memory_order_relaxed); }

bool UseDXTVectorBuild(DXTVectorBuild build)
{
  if (!DXTVectorBuildSupported(build)) return false;
  Chosen().store(build, std::memory_order_relaxed);
  return true;
}

void UseBestDXTVectorBuild() { Chosen().store(BestBuild(), std::memory_order_relaxed); }

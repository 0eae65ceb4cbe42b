#pragma once
#include <atomic>

// The instruction-set builds of the DXT block searches and of the
// gamma-correct halving. The searches are integer arithmetic only and the
// halving does each pixel's single-precision steps in a lane of its own, so
// every build gives the same bytes; the encoders run the one chosen here,
// the widest the processor has unless a test or a benchmark chose another
// (a search without a build of its own for a set runs its widest narrower
// one), and tests run each build on its own to hold them to that.
enum class DXTVectorBuild
{
  Baseline,
  Avx2,
  Avx512, // AVX-512F with AVX-512BW (16-bit lanes)
};

// Whether this processor runs the build.
inline bool DXTVectorBuildSupported(DXTVectorBuild build)
{
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  switch (build)
  {
  case DXTVectorBuild::Baseline: return true;
  case DXTVectorBuild::Avx2: return __builtin_cpu_supports("avx2");
  case DXTVectorBuild::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  return build == DXTVectorBuild::Baseline;
#endif
}

namespace DXTVectorBuildChoice {
// The chosen build, or -1 until the first use chooses the widest one; read
// for every block, so it is a plain load.
inline std::atomic<int> chosen{-1};
DXTVectorBuild ChooseFirst();
} // namespace DXTVectorBuildChoice

// The build the colour and the alpha searches run, for the whole process.
inline DXTVectorBuild ChosenDXTVectorBuild()
{
  const int chosen = DXTVectorBuildChoice::chosen.load(std::memory_order_relaxed);
  return chosen >= 0 ? static_cast<DXTVectorBuild>(chosen) : DXTVectorBuildChoice::ChooseFirst();
}

// Chooses the build; false when the processor lacks it (the choice stays).
bool UseDXTVectorBuild(DXTVectorBuild build);

// Chooses the widest build the processor has.
void UseBestDXTVectorBuild();

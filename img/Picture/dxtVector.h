#pragma once
// Vector helpers shared by the DXT block searches. The searches are built
// for several instruction sets; everything they call is inlined into each
// build.

#define DXT_INLINE inline __attribute__((always_inline))

// The instruction-set builds of the DXT block searches. The searches are
// integer arithmetic only, so every build gives the same bytes; the encoders
// run the widest one the processor has (a search without a build of its own
// for a set runs its widest narrower one), and tests run each build on its
// own to hold them to that.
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

// Eight 32-bit lanes; the vector build holds one in a register. Vectors are
// passed by reference only, so no call depends on the build's vector ABI.
typedef int V8 __attribute__((vector_size(32)));

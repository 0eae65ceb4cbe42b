#pragma once
// Vector helpers shared by the DXT block searches. The searches are built
// for several instruction sets (target_clones); everything they call is
// inlined into each build.

#define DXT_INLINE inline __attribute__((always_inline))

// Eight 32-bit lanes; the vector build holds one in a register. Vectors are
// passed by reference only, so no call depends on the build's vector ABI.
typedef int V8 __attribute__((vector_size(32)));

DXT_INLINE int LaneSum(const V8 &v) { return v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7]; }

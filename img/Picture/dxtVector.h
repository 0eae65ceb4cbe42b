#pragma once
// Small integer vectors shared by the DXT block searches. The searches are
// built for several instruction sets (target_clones) and the compiler turns
// the arithmetic on these vectors into vector code for each; the arithmetic
// is integer only, so every build gives the same bytes.

// Everything the searches call is inlined into their vector builds.
#define DXT_INLINE inline __attribute__((always_inline))

// Four, eight and sixteen 32-bit lanes. Vectors are passed by reference
// only, so no call depends on a build's vector ABI.
typedef int V8 __attribute__((vector_size(32)));
typedef int V16 __attribute__((vector_size(64)));
typedef int V4 __attribute__((vector_size(16)));

// Horizontal sums, halving the vector until four lanes are left.
DXT_INLINE int LaneSum(const V4 &v)
{
  V4 pairs = v + __builtin_shufflevector(v, v, 2, 3, 0, 1);
  return pairs[0] + pairs[1];
}

DXT_INLINE int LaneSum(const V8 &v)
{
  V4 half = __builtin_shufflevector(v, v, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7);
  return LaneSum(half);
}

DXT_INLINE int LaneSum(const V16 &v)
{
  V8 half = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7) +
            __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
  return LaneSum(half);
}

// Lane by lane: a where mask is all ones, else b (mask from a comparison).
// Written with bit operations, which every build keeps in vectors (a
// conditional expression on vectors wider than the build's registers may
// be taken apart lane by lane).
#define DXT_SELECT(mask, a, b) (((mask) & (a)) | (~(mask) & (b)))

// m = the lane minimum of m and x.
template <typename V>
DXT_INLINE void LaneMin(V &m, const V &x)
{
  const V less = x < m;
  m = DXT_SELECT(less, x, m);
}

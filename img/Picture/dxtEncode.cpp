/*
 * Encodes a block's colour half with the search of the chosen build, or copies the stored result
 * when the calling thread's previous block had the same inputs. Both CompressDXTColorBlock
 * overloads end in EncodeDXTColorBlock and count the pair search at once. Direct callers of
 * EncodeDXTColorBlock get the list length instead and pass their own totals to
 * CountDXTPairSearches.
 */
#include "img/Picture/dxtEncode.h"
#include <cstring>
#include "essentials/perfCounters.h"
#include "img/Picture/dxtColorSearch.h"
#include "img/Picture/dxtVectorBuild.h"


namespace {

// The last block a thread encoded: flat areas repeat the same block, whose
// result the search would only find again. A block searched by another
// build is searched again, so that a newly chosen build runs.
struct LastColorBlock
{
  bool valid = false, fourColourOnly = false;
  DXTVectorBuild build = DXTVectorBuild::Baseline;
  ErrorWeights w;
  PackedColor pixels[16];
  uint8_t out[8];
  double error = 0;
  int pairListLength = -1;

  // The pixels are compared with their alpha, so blocks that differ only there are searched again,
  // even with fourColourOnly.
  bool Holds(DXTVectorBuild by, const PackedColor p[16], bool four, const ErrorWeights &weights) const
  {
    return valid && build == by && fourColourOnly == four && w.r == weights.r && w.g == weights.g &&
           w.b == weights.b && memcmp(pixels, p, sizeof pixels) == 0;
  }
};

// One entry a thread, so encoding threads share no result and need no lock.
thread_local LastColorBlock lastColorBlock;

} // namespace

double EncodeDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                           int &pairListLength)
{
  LastColorBlock &last = lastColorBlock;
  const DXTVectorBuild build = ChosenDXTVectorBuild();
  if (!last.Holds(build, pixels, fourColourOnly, w))
  {
    last.error = DXTColorSearchOf(build)(last.out, pixels, fourColourOnly, w, last.pairListLength);
    last.valid = true;
    last.build = build;
    last.fourColourOnly = fourColourOnly;
    last.w = w;
    memcpy(last.pixels, pixels, sizeof last.pixels);
  }
  memcpy(out, last.out, sizeof last.out);
  pairListLength = last.pairListLength;
  return last.error;
}

void CountDXTPairSearches(int blocks, int64_t cubedSum)
{
  static PerfCounter evaluationsM(FrameCounters, "clErM", "\"other\"");
  static PerfCounter evaluationsE(FrameCounters, "clErE", "\"other\"");
  if (blocks <= 0) return;
  evaluationsM.Add(14336 * static_cast<int64_t>(blocks));
  evaluationsE.Add(cubedSum);
}

double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w)
{
  int n;
  double e = EncodeDXTColorBlock(out, pixels, fourColourOnly, w, n);
  // A list of 3 colours adds 27 x 7 / 2 = 94, the half dropped; one of 16 adds 14336, as much as
  // evaluationsM gets.
  if (n >= 0) CountDXTPairSearches(1, n * n * n * 7 / 2);
  return e;
}

double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly)
{
  return CompressDXTColorBlock(out, pixels, fourColourOnly, ErrorMetricWeights);
}

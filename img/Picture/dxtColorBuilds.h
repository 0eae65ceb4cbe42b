#pragma once
// The builds of the DXT colour search, one traits type each. The search's
// steps are written once for all builds and ask the build how to do what
// its instruction set does best; dxtColorSearch.cpp compiles the search
// once for each build, in a function for that build's instruction set.
#include "img/Picture/dxtColorLanes.h"

namespace DXTColor {

// How the histogram and the RGB565 list find the entries of one colour.
enum class Grouping
{
  Scan,    // each one looked up among those found so far
  Compare, // each one compared with all others at once by two eight-lane compares, each on its own
  Keys,    // all with all at once by rotations of sixteen lanes (and ranked the same way)
};

// How the exhaustive pair search lays out the pairs it measures at once.
enum class PairLayout
{
  Picked,   // sixteen, their colours picked lane by lane, measured four lanes at a time
  Gathered, // sixteen, their colours and endpoint distances permuted from the colour lanes
  Rows,     // eight, grouped so that eight-lane permutes reach their colours (PairSearchByRows)
};

// Each build names its ways:
// - grouping, pairs: as above;
// - multiplyAdds: two 16-bit channels a lane squared and summed by one
//   multiply-add (SquaredHalves);
// - unitCountSearches: searches of their own for histograms whose entries
//   are all single pixels, which need no multiplications by the counts;
// - Lanes: the vector of the refinement and of the output indices, sixteen
//   lanes at once or two parts of eight that stay in eight-lane registers.

struct BaselineBuild
{
  static constexpr Grouping grouping = Grouping::Scan;
  static constexpr PairLayout pairs = PairLayout::Picked;
  static constexpr bool multiplyAdds = false;
  static constexpr bool unitCountSearches = false;
  using Lanes = V16;
};

struct Avx2Build
{
  static constexpr Grouping grouping = Grouping::Compare;
  static constexpr PairLayout pairs = PairLayout::Rows;
  static constexpr bool multiplyAdds = true;
  static constexpr bool unitCountSearches = true;
  using Lanes = V8;
};

struct Avx512Build
{
  static constexpr Grouping grouping = Grouping::Keys;
  static constexpr PairLayout pairs = PairLayout::Gathered;
  static constexpr bool multiplyAdds = true;
  static constexpr bool unitCountSearches = false;
  using Lanes = V16;
};

} // namespace DXTColor

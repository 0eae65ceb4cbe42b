#pragma once
#include <cstdint>
#include "img/Picture/dxtVectorBuild.h"
#include "img/Picture/errorMetric.h"
#include "img/Picture/packedColor.h"

// The colour search of one block as EncodeDXTColorBlock runs it, compiled
// once for each instruction-set build.
using DXTColorSearch = double (*)(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                                  const ErrorWeights &w, int &pairListLength);

// The search of the build, which the processor must have (a build that this
// compiler cannot make runs the baseline one).
DXTColorSearch DXTColorSearchOf(DXTVectorBuild build);

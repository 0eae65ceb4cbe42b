#pragma once
#include <cstdint>
#include "img/Picture/packedColor.h"

// The instruction-set builds of the interpolated alpha encoder. The encoder
// is integer arithmetic only, so every build gives the same bytes;
// CompressDXTAlphaBlock runs the widest one the processor has, and tests
// run each build on its own to hold them to that.
enum class DXTVectorBuild
{
  Baseline,
  Avx2,
};

bool DXTVectorBuildSupported(DXTVectorBuild build);

// CompressDXTAlphaBlock in the given build, which must be supported.
double CompressDXTAlphaBlockBuild(DXTVectorBuild build, uint8_t out[8], const PackedColor pixels[16]);

#pragma once
#include <cstdint>
#include "img/Picture/dxtVector.h"
#include "img/Picture/packedColor.h"

// CompressDXTAlphaBlock in the given build, which must be supported (the
// alpha encoder has no AVX-512 build of its own: that one runs AVX2).
double CompressDXTAlphaBlockBuild(DXTVectorBuild build, uint8_t out[8], const PackedColor pixels[16]);

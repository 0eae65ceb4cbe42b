#pragma once
#include <cstdint>
#include "img/Picture/dxtVectorBuild.h"
#include "img/Picture/packedColor.h"

// The alpha halves of DXT blocks, from 4 x 4 pixel blocks (pixel i = 4 x
// row + column), and the DXT1 alpha pre-pass.

// The interpolated alpha half (DXT4, DXT5), in the chosen instruction-set
// build (dxtVectorBuild.h); returns its summed |error|.
double CompressDXTAlphaBlock(uint8_t out[8], const PackedColor pixels[16]);

// The same in the given build, which must be supported (the alpha encoder
// has no AVX-512 build of its own: that one runs AVX2).
double CompressDXTAlphaBlockBuild(DXTVectorBuild build, uint8_t out[8], const PackedColor pixels[16]);

// The explicit alpha half (DXT2, DXT3): alpha >> 4, pixel i in bits 4i..4i+3.
void PackDXTExplicitAlpha(const PackedColor pixels[16], uint8_t out[8]);

// DXT1 pre-pass over a whole level: in every 8 x 8 tile the most opaque
// pixels, about as many as the tile's total alpha is worth, become opaque
// and the others get alpha 0 (colours kept). dst may equal src.
void MakeDXT1AlphaOnOff(PackedColor *dst, const PackedColor *src, int width, int height);

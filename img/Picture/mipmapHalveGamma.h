#pragma once
#include "img/Picture/dxtVectorBuild.h"
#include "img/Picture/packedColor.h"

// The gamma-correct 2 x 2 halving of one row: out[x] from row0[2x],
// row0[2x + 1], row1[2x], row1[2x + 1], for x < count. Alpha is the rounded
// mean (s + 2) >> 2 of the four alphas, whose sum is s. Each colour channel
// goes sRGB -> 8.8 linear (SrgbToLinearTable); with s 0 or 1020 the four
// are summed and step (sum + 66) >> 7 of LinearToSrgbTable is taken, else
// the alpha-weighted sum is divided by s in single precision, rounded to the
// nearest integer (halves to even) and taken through LinearToSrgb.
//
// The weighted means of several output pixels are made at once in vector
// lanes, the plain ones pixel by pixel; every build (dxtVectorBuild.h)
// gives the same pixels, as each lane does the arithmetic of a single
// pixel. The one chosen for the process runs.
void HalveGammaCorrectRow(const PackedColor *row0, const PackedColor *row1, PackedColor *out, int count);

// The same in the given build, which must be supported (no AVX-512 build of
// its own: that one runs AVX2).
void HalveGammaCorrectRowBuild(DXTVectorBuild build, const PackedColor *row0, const PackedColor *row1,
                               PackedColor *out, int count);

#pragma once
#include <cstdint>
#include "img/Picture/errorMetric.h"
#include "img/Picture/packedColor.h"

// 4 x 4 pixel blocks to the 8-byte colour halves of DXT blocks (the alpha
// halves: dxtEncodeAlpha.h). Pixels come in rows of 4 (pixel i = 4 x row +
// column). The weights are an argument so that blocks can be encoded on
// several threads while the process-wide setting changes; the overloads
// without weights read ErrorMetricWeights once. The search runs the chosen
// instruction-set build (dxtVectorBuild.h).

// One distinct colour of a block and how many of its pixels have it.
struct DXTHistogramEntry
{
  PackedColor color;
  int count;
};

// A guess at two endpoint colours from a block's histogram.
using DXTEndpointGenerator = void (*)(const DXTHistogramEntry *histogram, int count, const ErrorWeights &w,
                                      PackedColor endpoints[2]);

// Both endpoints on the line from black through the mean colour, at the
// block's least and greatest weighted brightness.
void EstimateDXTEndpoints(const DXTHistogramEntry *histogram, int count, const ErrorWeights &w,
                          PackedColor endpoints[2]);

// The guesses tried before the exhaustive search, ended by null.
extern const DXTEndpointGenerator DXTEndpointGenerators[];

// The colour half. fourColourOnly: false for DXT1 (three-colour mode and
// transparent pixels of alpha below 128 allowed), true for DXT2..DXT5.
// Returns the weighted error of the pixels that count (all of them with
// fourColourOnly, else those of alpha 128 or more).
double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                             const ErrorWeights &w);
double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly);

// The search itself, for callers that encode on several threads: it counts
// nothing and answers the length of the colour list of the exhaustive pair
// search (-1 when that phase did not run); CountDXTPairSearches then adds
// the performance counts on the calling thread ("clErM" 14336 a block,
// "clErE" n^3 x 7 / 2 summed over blocks).
double EncodeDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                           int &pairListLength);
void CountDXTPairSearches(int blocks, int64_t cubedSum);

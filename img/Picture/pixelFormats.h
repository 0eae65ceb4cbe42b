#pragma once
#include <cstdint>
#include "img/Picture/packedColor.h"
#include "img/Picture/texFormat.h"

// Conversions between 32-bit pixels and the 16-bit pixel formats of texture
// files. Words are the numeric 16-bit values (files store them little-endian).

PackedColor Argb4444ToArgb8888(uint16_t word);
PackedColor Argb1555ToArgb8888(uint16_t word);
PackedColor Rgb565ToArgb8888(uint16_t word);
uint16_t Argb8888ToArgb4444(PackedColor c);
uint16_t Argb8888ToArgb1555(PackedColor c);
uint16_t Argb8888ToRgb565(PackedColor c);
// AI88: alpha in the high byte, intensity (0.299 R + 0.587 G + 0.114 B) in
// the low byte; widening copies the intensity to red, green and blue.
PackedColor Ai88ToArgb8888(uint16_t word);
uint16_t Argb8888ToAi88(PackedColor c);

// Array forms over n pixels.
void ConvertFromArgb4444(PackedColor *dst, const uint16_t *src, int n);
void ConvertFromArgb1555(PackedColor *dst, const uint16_t *src, int n);
void ConvertFromAi88(PackedColor *dst, const uint16_t *src, int n);
void ConvertToArgb4444(uint16_t *dst, const PackedColor *src, int n);
void ConvertToArgb1555(uint16_t *dst, const PackedColor *src, int n);
void ConvertToAi88(uint16_t *dst, const PackedColor *src, int n);

// The 16-bit words of a level read from a file: bytes in little-endian
// order, converted by format (ARGB1555, ARGB4444 or AI88).
void ConvertFromLittleEndianWords(PackedColor *dst, const uint8_t *bytes, int n, TexFormat format);

// One step of building the swizzle that undoes a recorded one: with the
// recorded code of destination channel `channel` (0..3 for A, R, G, B),
// points the inverse at that channel. Start from the identity and call it for
// channels 0 to 3 in order. Codes 8 (constant) and any value outside 0..8
// change nothing.
void InvertSwizzle(int inverse[4], const int swizzle[4], int channel);

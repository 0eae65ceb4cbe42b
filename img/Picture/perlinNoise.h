#pragma once

// Improved gradient noise (Perlin 2002) in single precision, about -1..1.
class PerlinNoise
{
public:
  static float Noise(float x, float y, float z);
  // The permutation of 0..255, held twice in a row.
  static const int *Permutation();
};

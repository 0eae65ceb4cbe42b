/*
 * Compares two pictures of equal size pixel by pixel and gives a weighted root-mean-square
 * distance, or -1 when either has no pixels or the sizes differ. The Eye and Distance variants
 * select their metric first, because the one-argument form reads the global ErrorMetricWeights.
 */
#include <cmath>
#include "img/Picture/errorMetric.h"
#include "img/Picture/picture.h"

double Picture::Difference(const Picture &other) const { return Difference(other, ErrorMetricWeights); }

double Picture::Difference(const Picture &other, const ErrorWeights &w) const
{
  if (!_pixels || !other._pixels || _width != other._width || _height != other._height) return -1;
  uint64_t n = PixelCount();
  if (n == 0) return -1;
  double sum = 0;
  for (uint64_t i = 0; i < n; ++i) sum += ColorDistance(_pixels[i], other._pixels[i], w);
  // Normalised so that with equal weights the result is the RMS distance of
  // red, green and blue.
  double norm = double(w.r * w.r + w.g * w.g + w.b * w.b) * 0.33333334f * double(n);
  return std::sqrt(sum / norm);
}

double Picture::DifferenceEye(const Picture &other) const
{
  SetErrorMetricEye();
  return Difference(other);
}

double Picture::DifferenceDistance(const Picture &other) const
{
  SetErrorMetricDistance();
  return Difference(other);
}

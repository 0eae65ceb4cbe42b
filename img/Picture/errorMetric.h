#pragma once
#include "essentials/Containers/enumNames.h"
#include "img/Picture/packedColor.h"

// Channel weights of the DXT colour search and of picture differences.
enum TexErrorMetric
{
  TexErrEye = 0,
  TexErrDistance = 1,
  TexErrDistanceXY = 2,
};

const EnumName *GetEnumNames(TexErrorMetric);

// Red, green and blue weights; they enter the distance squared.
struct ErrorWeights
{
  int r = 5, g = 9, b = 2;
};

// The weights of a metric: Distance for 1, DistanceXY for 2, Eye otherwise.
ErrorWeights MetricWeights(int metric);

// The process-wide weights. The encoder takes its weights as an argument;
// these are what callers without their own choice pass in.
extern ErrorWeights ErrorMetricWeights;
void SetErrorMetricEye();
void SetErrorMetricDistance();
void SetErrorMetricDistanceXY();
void SelectErrorMetric(int metric);

// dR^2 wR^2 + dG^2 wG^2 + dB^2 wB^2; alpha ignored.
inline int ColorDistance(PackedColor p, PackedColor q, const ErrorWeights &w)
{
  int dr = (p.R8() - q.R8()) * w.r;
  int dg = (p.G8() - q.G8()) * w.g;
  int db = (p.B8() - q.B8()) * w.b;
  return dr * dr + dg * dg + db * db;
}
inline int ColorDistance(PackedColor p, PackedColor q) { return ColorDistance(p, q, ErrorMetricWeights); }

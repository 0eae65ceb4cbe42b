/*
 * Maps a metric number to channel weights and holds one process-wide set, Eye at start, which the
 * setters replace whole.
 */
#include "img/Picture/errorMetric.h"

const EnumName *GetEnumNames(TexErrorMetric)
{
  static const EnumName names[] = {
    {TexErrEye, "Eye"}, {TexErrDistance, "Distance"}, {TexErrDistanceXY, "DistanceXY"}, {-1, ""},
  };
  return names;
}

static const bool ErrorMetricNamesReady = (GetEnumNames(TexErrEye), true);

ErrorWeights MetricWeights(int metric)
{
  switch (metric)
  {
  case TexErrDistance: return {5, 5, 5};
  case TexErrDistanceXY: return {5, 5, 0};
  // ColorDistance squares these after weighting, so a difference of one costs 25 in red, 81 in
  // green and 4 in blue.
  default: return {5, 9, 2};
  }
}

ErrorWeights ErrorMetricWeights = MetricWeights(TexErrEye);

void SetErrorMetricEye() { ErrorMetricWeights = MetricWeights(TexErrEye); }
void SetErrorMetricDistance() { ErrorMetricWeights = MetricWeights(TexErrDistance); }
void SetErrorMetricDistanceXY() { ErrorMetricWeights = MetricWeights(TexErrDistanceXY); }
void SelectErrorMetric(int metric) { ErrorMetricWeights = MetricWeights(metric); }

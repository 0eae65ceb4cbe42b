#include "img/Picture/dxtColorSearch.h"
#include <algorithm>
#include <climits>
#include "img/Picture/dxtSearchColorBlock.h"

// The guesses are defined beside the searches that try them: a search that
// sees the list's contents calls the guess directly and keeps its block's
// data in registers across the call.
void EstimateDXTEndpoints(const DXTHistogramEntry *histogram, int count, const ErrorWeights &w,
                          PackedColor endpoints[2])
{
  int leastB = INT32_MAX, greatestB = INT32_MIN;
  int sr = 0, sg = 0, sb = 0;
  for (int i = 0; i < count; ++i)
  {
    PackedColor c = histogram[i].color;
    int b = w.r * c.R8() + w.g * c.G8() + w.b * c.B8();
    leastB = std::min(leastB, b);
    greatestB = std::max(greatestB, b);
    sr += histogram[i].count * c.R8();
    sg += histogram[i].count * c.G8();
    sb += histogram[i].count * c.B8();
  }
  if (count <= 0) leastB = greatestB = 0;
  float r = static_cast<float>(w.r * sr + w.g * sg + w.b * sb);
  if (r <= 0.1f) r = 0.1f;
  auto scale = [&](float k) {
    return PackedColor(ClampChannel(RoundToInt(static_cast<float>(sr) * k)),
                       ClampChannel(RoundToInt(static_cast<float>(sg) * k)),
                       ClampChannel(RoundToInt(static_cast<float>(sb) * k)), 255);
  };
  endpoints[0] = scale(static_cast<float>(leastB) / r);
  endpoints[1] = scale(static_cast<float>(greatestB) / r);
}

const DXTEndpointGenerator DXTEndpointGenerators[] = {EstimateDXTEndpoints, nullptr};

// The search for each build, compiled for its instruction set: the code it
// calls is inlined into it, so all of that is built for the same set.
namespace {

using namespace DXTColor;

double SearchBaseline(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                      int &pairListLength)
{
  return SearchColorBlock<BaselineBuild>(out, pixels, fourColourOnly, w, pairListLength);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) double SearchAvx2(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                                                  const ErrorWeights &w, int &pairListLength)
{
  return SearchColorBlock<Avx2Build>(out, pixels, fourColourOnly, w, pairListLength);
}

__attribute__((target("avx512f,avx512bw"))) double SearchAvx512(uint8_t out[8], const PackedColor pixels[16],
                                                                bool fourColourOnly, const ErrorWeights &w,
                                                                int &pairListLength)
{
  return SearchColorBlock<Avx512Build>(out, pixels, fourColourOnly, w, pairListLength);
}
#endif

} // namespace

DXTColorSearch DXTColorSearchOf(DXTVectorBuild build)
{
#if defined(__x86_64__) && defined(__GNUC__)
  if (build == DXTVectorBuild::Avx512) return SearchAvx512;
  if (build == DXTVectorBuild::Avx2) return SearchAvx2;
#endif
  (void)build;
  return SearchBaseline;
}

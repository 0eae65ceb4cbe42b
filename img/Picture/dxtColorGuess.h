#pragma once
// The endpoint guess of the DXT colour search (EstimateDXTEndpoints): both
// ends on the line from black through the mean colour, at the least and
// greatest weighted brightness; measured from a histogram or, in the
// search, from the block's pixel lanes.
#include <cstdint>
#include "essentials/mathRound.h"
#include "img/Picture/dxtBlockSearch.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/packedColor.h"

namespace DXTColor {

// The ends from the least and greatest brightness and the channel sums of
// the pixels that count.
inline void EndsOnBrightnessLine(int leastB, int greatestB, int sr, int sg, int sb, const ErrorWeights &w,
                                 PackedColor endpoints[2])
{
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

// The same guess from the pixels of the search's lanes (px: the block's
// pixels, one a lane), which at least one pixel counts. A histogram entry
// stands for its count of the pixels that count, so the sums over the
// lanes that count are the histogram's sums times the counts, and the
// least and greatest brightness over them are those over the entries.
DXT_INLINE void EstimateEndsOfLanes(const BlockSearch &search, const V16 &px, PackedColor endpoints[2])
{
  // The brightness w.r R + w.g G + w.b B is the sum of the weighted lanes.
  const V16 brightness = search.r + search.g + search.b;
  const int leastB = LaneLeast(DXT_SELECT(search.mask, brightness, INT32_MAX + V16{}));
  const int greatestB = -LaneLeast(DXT_SELECT(search.mask, -brightness, INT32_MAX + V16{}));
  const int sr = LaneSum16(px >> 16 & 255 & search.mask), sg = LaneSum16(px >> 8 & 255 & search.mask),
            sb = LaneSum16(px & 255 & search.mask);
  EndsOnBrightnessLine(leastB, greatestB, sr, sg, sb, search.w, endpoints);
}

} // namespace DXTColor

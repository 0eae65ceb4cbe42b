#pragma once
// The test images of the DXT benchmarks, also pinned by the output digests
// of the tests: smooth gradient, noise, flat rectangles with hard edges, a
// normal map and leaves cut out with soft rims. Side x side pixels, row by
// row; the content depends on the side only through the image's extent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include "img/Picture/packedColor.h"

struct DxtBenchImage
{
  std::string name;
  std::vector<PackedColor> px;
};

inline std::vector<DxtBenchImage> MakeDxtBenchImages(int side)
{
  std::vector<DxtBenchImage> images;
  auto add = [&](const char *name, auto f) {
    DxtBenchImage im{name, std::vector<PackedColor>(static_cast<size_t>(side) * side)};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) im.px[static_cast<size_t>(y) * side + x] = f(x, y);
    images.push_back(std::move(im));
  };
  auto lcg = [](uint32_t &s) { return s = s * 1664525u + 1013904223u; };
  add("gradient", [](int x, int y) { return PackedColor(x / 4, y / 4, (x + y) / 8, 255); });
  uint32_t s = 1;
  add("noise", [&](int, int) { return PackedColor(lcg(s) | 0xFF000000u); });
  // Rectangles of flat colour with hard edges.
  std::vector<uint32_t> cells(64 * 64);
  for (auto &c : cells) c = lcg(s) | 0xFF000000u;
  add("edges", [&](int x, int y) {
    int cx = (x + (y / 37) * 13) / 23 % 64, cy = (y + (x / 41) * 7) / 19 % 64;
    return PackedColor(cells[cy * 64 + cx]);
  });
  add("normalmap", [](int x, int y) {
    float dx = 0.6f * std::cos(x * 0.031f) + 0.3f * std::cos((x + y) * 0.11f);
    float dy = 0.6f * std::sin(y * 0.023f) + 0.3f * std::cos((x - y) * 0.07f);
    float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
    auto ch = [](float v) { return static_cast<int>(std::lround((v + 1.0f) * 127.5f)); };
    return PackedColor(ch(dx * k), ch(dy * k), ch(k), 255);
  });
  add("cutout", [&](int x, int y) {
    // Leaves: discs with a soft 6-pixel rim, green shades with noise.
    float best = 1e9f;
    for (int i = 0; i < 9; ++i)
    {
      float cx = 110.0f + (i % 3) * 400.0f, cy = 120.0f + (i / 3) * 390.0f;
      float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - 90.0f - 50.0f * std::sin(i + x * 0.02f);
      best = std::min(best, d);
    }
    int a = best <= 0 ? 255 : best >= 6 ? 0 : static_cast<int>(255 * (1 - best / 6));
    uint32_t n = lcg(s) & 31;
    return PackedColor(40 + static_cast<int>(n), 110 + x / 16 + static_cast<int>(n), 30 + y / 32, a);
  });
  return images;
}

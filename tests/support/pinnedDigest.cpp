/*
 * Turns bytes into a short hex digest and compares tables of such digests row by row, so the order
 * of the rows matters.
 */
#include "tests/support/pinnedDigest.h"
#include <gtest/gtest.h>
#include <cinttypes>
#include <cstdio>

std::string DigestOf(const void *data, size_t size)
{
  const uint8_t *p = static_cast<const uint8_t *>(data);
  // An empty input returns this start value unchanged, as cbf29ce484222325; the multiplication
  // wraps modulo 2^64.
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i)
  {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

void ExpectDigests(const std::vector<PinnedDigest> &expected, const std::vector<PinnedDigest> &got)
{
  bool same = expected.size() == got.size();
  EXPECT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i)
  {
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].digest, expected[i].digest) << got[i].name;
    same &= got[i].name == expected[i].name && got[i].digest == expected[i].digest;
  }
  // The rows are printed as initializers, ready for an expected table.
  if (!same)
    for (const PinnedDigest &p : got) std::printf("    {\"%s\", \"%s\"},\n", p.name.c_str(), p.digest.c_str());
}

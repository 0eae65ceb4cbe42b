#pragma once
// Digests of encoder output pinned by the tests: one case a row, checked all
// at once, with the whole table of what came out printed when one differs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PinnedDigest
{
  std::string name;
  std::string digest; // 16 hex digits of the 64-bit FNV-1a of the bytes
};

std::string DigestOf(const void *data, size_t size);
void ExpectDigests(const std::vector<PinnedDigest> &expected, const std::vector<PinnedDigest> &got);

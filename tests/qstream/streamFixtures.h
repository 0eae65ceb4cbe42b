#pragma once
#include "tests/support/testSupport.h"
#include <string>
#include <vector>

// Bytes whose value depends on the position, so that a byte read from the
// wrong place shows.
inline std::vector<unsigned char> PatternBytes(size_t size, unsigned seed = 7)
{
  std::vector<unsigned char> bytes(size);
  unsigned x = seed;
  for (size_t i = 0; i < size; ++i)
  {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<unsigned char>((x >> 16) ^ i);
  }
  return bytes;
}

inline std::string FileText(const std::string &path)
{
  std::vector<unsigned char> b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

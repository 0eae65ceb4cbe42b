// SipHash-1-3 of a text under a key drawn once per process: whoever chooses
// the names cannot know which of them share a bucket.
#include <chrono>
#include <cstdint>
#include <random>
#include "essentials/Strings/rStringBank.h"

namespace
{
struct SipKey
{
  uint64_t k0, k1;
};

// The clock and a stack address fill both halves first and the random words are XORed onto them,
// so a device that throws, even between the two, still leaves a filled key.
SipKey DrawKey()
{
  uint64_t time = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  SipKey key{time ^ reinterpret_cast<uintptr_t>(&time), ~time * 0x9e3779b97f4a7c15ull};
  try
  {
    std::random_device device;
    key.k0 ^= (uint64_t(device()) << 32) | device();
    key.k1 ^= (uint64_t(device()) << 32) | device();
  }
  catch (...)
  {
    // No entropy source: the clock and the address stand in.
  }
  return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState
{
  uint64_t v0, v1, v2, v3;

  explicit SipState(const SipKey &k)
    : v0(k.k0 ^ 0x736f6d6570736575ull), v1(k.k1 ^ 0x646f72616e646f6dull), v2(k.k0 ^ 0x6c7967656e657261ull),
      v3(k.k1 ^ 0x7465646279746573ull)
  {
  }
  void Round()
  {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
  void Block(uint64_t m)
  {
    v3 ^= m;
    Round();
    v0 ^= m;
  }
};

template <bool NoCase>
unsigned SipHash(const char *text)
{
  // A static of a template function belongs to one instantiation: the exact and the case-blind
  // hash each draw a key of their own, so their values can't be compared with each other.
  static const SipKey key = DrawKey();
  SipState s(key);
  uint64_t word = 0, length = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
  {
    unsigned char c = *p;
    if (NoCase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
    // Bytes fill the word from its low end; the eighth completes it.
    word |= uint64_t(c) << (8 * (length & 7));
    if ((++length & 7) == 0)
    {
      s.Block(word);
      word = 0;
    }
  }
  // At most 7 bytes are left over, so the top byte is free for the length (modulo 256). "ab" ends
  // as 0x0200000000006261.
  s.Block(word | length << 56);
  s.v2 ^= 0xff;
  s.Round();
  s.Round();
  s.Round();
  uint64_t h = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  // Folds the upper half in, so all 64 bits count in the 32 returned.
  return static_cast<unsigned>(h ^ (h >> 32));
}
} // namespace

unsigned NameHash(const char *text) { return SipHash<false>(text); }
unsigned NameHashNoCase(const char *text) { return SipHash<true>(text); }

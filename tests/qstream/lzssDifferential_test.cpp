// The packer against the plain reference model: the same bytes for every
// kind of input and size, at every thread count, and they unpack again.
#include "engine/QStream/lzss.h"
#include "engine/QStream/lzssEncoder.h"
#include "tests/qstream/lzssReference.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes Encode(const Bytes &data, int threads, int chunkSteps = LzssChunkSteps)
{
  QOStrStream out;
  LzssEncode(out, data.data(), static_cast<int>(data.size()), threads, chunkSteps);
  return Bytes(out.str(), out.str() + out.pcount());
}

struct Kind
{
  const char *name;
  std::function<void(Bytes &d, std::mt19937 &rng)> fill;
};

// Fills d byte by byte from a function of the position and the generator.
template <class ByteAt> std::function<void(Bytes &, std::mt19937 &)> EachByte(ByteAt byteAt)
{
  return [byteAt](Bytes &d, std::mt19937 &rng) {
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<unsigned char>(byteAt(i, rng));
  };
}

unsigned TexturePixelByte(size_t i, std::mt19937 &rng)
{
  // Little-endian 16-bit pixels of soft gradients with some noise, rows of 256.
  const size_t px = i / 2, x = px % 256, y = px / 256;
  unsigned v = 0xF000 | ((x / 32 + (rng() % 8 == 0)) & 15) << 8 | (y / 32 & 15) << 4 |
               (static_cast<unsigned>(8 + 7 * std::sin(static_cast<double>(x + y) / 40.0)) & 15);
  return i % 2 ? v >> 8 : v;
}

void Runs(Bytes &d, std::mt19937 &rng)
{
  for (size_t i = 0; i < d.size();)
  {
    const unsigned char c = static_cast<unsigned char>("xyz w\0"[rng() % 6]);
    for (size_t run = 1 + rng() % 40; run > 0 && i < d.size(); --run) d[i++] = c;
  }
}

// Blocks of periods near the longest match and the window, a byte changed
// now and then.
unsigned RepeatedBlockByte(size_t i, std::mt19937 &rng)
{
  static const size_t period[] = {5, 17, 18, 19, 100, 4095, 4096, 4097};
  const size_t p = period[(i / 9000) % 8];
  return rng() % 97 == 0 ? rng() : static_cast<unsigned>(i % p * 37 / 5);
}

// Periodic data with a period that changes every few thousand bytes, from
// the short ones to those around the window, a byte changed now and then:
// the trees' oldest nodes, deleted each step, are often on the way the
// inserts take.
unsigned PeriodicByte(size_t i, std::mt19937 &rng)
{
  static const size_t period[] = {2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 63, 64, 4000, 4050, 4078, 4079, 4094, 4100};
  const size_t p = period[(i / 5000) % std::size(period)];
  return rng() % 211 == 0 ? rng() : static_cast<unsigned>((i % p) * 7 % 13);
}

// Runs of one byte, long and short, of four symbols.
void LongRuns(Bytes &d, std::mt19937 &rng)
{
  for (size_t i = 0; i < d.size();)
  {
    const unsigned char c = static_cast<unsigned char>("aab\x01"[rng() % 4]);
    for (size_t run = 1 + rng() % (rng() % 2 ? 9000 : 20); run > 0 && i < d.size(); --run) d[i++] = c;
  }
}

// 32-bit pixels of few levels: many keys alike in their first bytes.
unsigned FewLevelPixelByte(size_t i, std::mt19937 &rng)
{
  const size_t px = i / 4, x = px % 128, y = px / 128;
  const unsigned level = static_cast<unsigned>((x / 16 + y / 8 + (rng() % 16 == 0)) % 3);
  return i % 4 == 3 ? 0xFF : level * 0x40 + static_cast<unsigned>(i % 4);
}

const Kind Kinds[] = {
  {"random", EachByte([](size_t, std::mt19937 &rng) { return rng(); })},
  {"high bytes", EachByte([](size_t, std::mt19937 &rng) { return 0x80 | rng(); })},
  {"two symbols", EachByte([](size_t, std::mt19937 &rng) { return "ab"[rng() % 2]; })},
  {"blanks and two symbols", EachByte([](size_t, std::mt19937 &rng) { return "  ab"[rng() % 4]; })},
  {"runs", Runs},
  {"repeated blocks", EachByte(RepeatedBlockByte)},
  {"texture16", EachByte(TexturePixelByte)},
  // Every key has the same first byte: one tree holds them all.
  {"one value", EachByte([](size_t, std::mt19937 &) { return 0x5A; })},
  {"one value, blank", EachByte([](size_t, std::mt19937 &) { return ' '; })},
  {"one value, zero", EachByte([](size_t, std::mt19937 &) { return 0; })},
  {"periodic", EachByte(PeriodicByte)},
  {"long runs", LongRuns},
  {"few level pixels", EachByte(FewLevelPixelByte)},
  {"three symbols", EachByte([](size_t, std::mt19937 &rng) { return "abc"[rng() % 3]; })},
};

Bytes Make(const Kind &kind, size_t size)
{
  std::mt19937 rng(static_cast<unsigned>(size * 7919 + 13));
  Bytes d(size);
  kind.fill(d, rng);
  return d;
}

std::vector<size_t> Sizes()
{
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 40; ++n) sizes.push_back(n);
  // Around the window, the window plus a key, two windows, the chunks of
  // steps the workers take and more chunks than they may run ahead of the
  // items written.
  for (size_t n : {4077, 4078, 4079, 4095, 4096, 4097, 4113, 4114, 4115, 8191, 8192, 8193, 16383, 16384, 16385,
                   16401, 32768, 32769, 70000, 300000})
    sizes.push_back(n);
  std::mt19937 rng(29);
  for (int i = 0; i < 6; ++i) sizes.push_back(rng() % 70001);
  return sizes;
}

class LzssDifferential : public ::testing::TestWithParam<int>
{
};

TEST_P(LzssDifferential, SameBytesAsTheReferenceAtEveryThreadCount)
{
  const Kind &kind = Kinds[GetParam()];
  for (size_t size : Sizes())
  {
    const Bytes data = Make(kind, size);
    const Bytes expected = LzssReferencePack(data);
    for (int threads : {1, 2, 3, 8})
      ASSERT_TRUE(Encode(data, threads) == expected) << kind.name << ", " << size << " bytes, " << threads << " threads";
    if (size == 0) continue;
    QIStrStream in(expected.data(), static_cast<int>(expected.size()));
    Bytes back(size);
    ASSERT_TRUE(LzssDecompress(back.data(), static_cast<int>(size), in)) << kind.name << ", " << size << " bytes";
    ASSERT_TRUE(back == data) << kind.name << ", " << size << " bytes";
  }
}

// Chunks of a few steps split small inputs among the workers as large ones
// are split at the default size: many chunks, more than the workers may run
// ahead of the items written, and matches that run on into the next chunks.
TEST_P(LzssDifferential, SameBytesAsTheReferenceInSmallChunks)
{
  const Kind &kind = Kinds[GetParam()];
  for (size_t size : {1, 2, 19, 40, 300, 5000})
  {
    const Bytes data = Make(kind, size);
    const Bytes expected = LzssReferencePack(data);
    for (int chunkSteps : {1, 2, 3, 17, 18, 19, 64, 1000})
      for (int threads : {1, 2, 3, 8})
        ASSERT_TRUE(Encode(data, threads, chunkSteps) == expected)
          << kind.name << ", " << size << " bytes, " << threads << " threads, chunks of " << chunkSteps;
  }
}

// With too little address space for the helper threads' stacks some or all
// of them cannot start; the calling thread then works the trees they were to
// keep, and the bytes stay the same.
TEST(LzssDifferentialThreads, SameBytesWhenHelperThreadsCannotStart)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  constexpr unsigned long long MB = 1 << 20;
  const Bytes data = Make(*std::find_if(std::begin(Kinds), std::end(Kinds),
                                        [](const Kind &k) { return std::string(k.name) == "texture16"; }),
                          200000);
  const Bytes expected = LzssReferencePack(data);
  // The packer's own memory takes a few MB, each thread's stack several (8
  // by default): none, one or a few helpers start.
  for (unsigned long long headroom : {8 * MB, 16 * MB, 32 * MB})
    ExpectZeroUnderMemoryLimitInFreshProcess(
      headroom, [&] { return Encode(data, 8) == expected ? 0 : 1; }, std::to_string(headroom / MB) + " MB");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LzssDifferential, ::testing::Range(0, static_cast<int>(std::size(Kinds))),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string name;
                           for (const char *c = Kinds[info.param].name; *c; ++c)
                             if (isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });
} // namespace

#include "essentials/Containers/unclearedStorage.h"
#include "essentials/Memory/largeBlocks.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <unistd.h>
#include <new>

namespace
{
bool HugePageAligned(const void *p) { return reinterpret_cast<uintptr_t>(p) % HugePageSize == 0; }
} // namespace

// Every size gives a block that holds all its bytes; from the large-block
// size on it starts on a huge page.
TEST(LargeBlocks, EverySizeHoldsItsBytes)
{
  const size_t sizes[] = {0, 1, LargeBlockMin - 1, LargeBlockMin, HugePageSize - 1, HugePageSize,
                          HugePageSize + 1, 3 * HugePageSize + 5};
  for (size_t size : sizes)
  {
    SCOPED_TRACE(size);
    auto *block = static_cast<uint8_t *>(AllocateBlock(size));
    ASSERT_NE(block, nullptr);
    if (size >= LargeBlockMin)
    {
      EXPECT_TRUE(HugePageAligned(block));
    }
    if (size > 0)
    {
      std::memset(block, 0x5A, size);
      EXPECT_EQ(block[0], 0x5A);
      EXPECT_EQ(block[size - 1], 0x5A);
    }
    std::free(block);
  }
}

// Sizes whose rounding up to huge pages would wrap fail instead.
TEST(LargeBlocks, SizesPastTheAddressSpaceFail)
{
  EXPECT_EQ(AllocateBlock(SIZE_MAX), nullptr);
  EXPECT_EQ(AllocateBlock(SIZE_MAX - HugePageSize + 2), nullptr);
  EXPECT_EQ(AllocateBlock(SIZE_MAX / 2), nullptr);
  EXPECT_EQ(NewUncleared<uint32_t>(SIZE_MAX / 4 + 1), nullptr);
  UnclearedVector<uint8_t> bytes;
  EXPECT_THROW(bytes.reserve(bytes.max_size()), std::bad_alloc);
}

// A vector that grows from malloc's blocks into a large one and back keeps
// its elements.
TEST(LargeBlocks, UnclearedVectorKeepsItsElementsAcrossBlockKinds)
{
  UnclearedVector<uint32_t> v;
  for (uint32_t i = 0; i < 3 * LargeBlockMin / sizeof(uint32_t); ++i) v.push_back(i * 2654435761u);
  EXPECT_TRUE(HugePageAligned(v.data()));
  v.resize(100);
  v.shrink_to_fit();
  ASSERT_EQ(v.size(), 100u);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(v[i], i * 2654435761u);
}

namespace
{
long long ResidentBytes()
{
  long long pages = 0, resident = 0;
  if (FILE *f = fopen("/proc/self/statm", "r"))
  {
    if (fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

void *volatile Kept; // so that the compiler keeps the block's allocation
} // namespace

// A job among others of a process that goes on: while it lasts, a freed
// block past glibc's usual mapping threshold stays in the process (also when
// a nested job ends); once the job is done it is given back. In a fresh
// process: one that did KeepHeapForOneJob keeps its heap whatever the job.
TEST(LargeBlocks, AHeapKeptForAJobIsGivenBackAfterIt)
{
  ExpectZeroInFreshProcess(
    [] {
      constexpr long long Block = 16LL << 20;
      long long held;
      {
        HeapKeptForJob job;
        const long long before = ResidentBytes();
        Kept = malloc(Block);
        if (!Kept) return 1;
        memset(Kept, 1, Block);
        free(Kept);
        {
          HeapKeptForJob nested;
        }
        held = ResidentBytes();
        if (held < before + Block / 2) return 2;
      }
      return ResidentBytes() < held - Block / 2 ? 0 : 3;
    },
    "a job's heap");
}

// A growable block keeps its bytes through every step: small, across the
// mapping threshold, grown while mapped, and back below it; 0 frees it.
TEST(LargeBlocks, GrowableBlockKeepsItsBytesAcrossEverySize)
{
  const size_t sizes[] = {16, 4000, GrowableMapMin - 1, GrowableMapMin, 3 * GrowableMapMin + 5, 9 * GrowableMapMin,
                          GrowableMapMin + 1, 100, 8};
  uint8_t *block = nullptr;
  size_t held = 0;
  for (size_t size : sizes)
  {
    block = static_cast<uint8_t *>(ResizeGrowableBlock(block, held, size));
    ASSERT_NE(block, nullptr) << size;
    // What both sizes hold came along; the rest is written afresh.
    const size_t kept = held < size ? held : size;
    for (size_t i = 0; i < kept; i += 997) ASSERT_EQ(block[i], static_cast<uint8_t>(i * 7 + 1)) << size << " " << i;
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    held = size;
  }
  EXPECT_EQ(ResizeGrowableBlock(block, held, 0), nullptr);
}

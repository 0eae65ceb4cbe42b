#include "essentials/Memory/blockPool.h"
#include "essentials/Memory/largeBlocks.h"
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Block
{
  uint8_t *at;
  size_t size;
  uint8_t fill;
};

// Fills each block with its own byte value.
void Fill(const std::vector<Block> &blocks)
{
  for (const Block &b : blocks) std::memset(b.at, b.fill, b.size);
}

// Each block still holds its own byte value, every byte of it.
void ExpectKept(const std::vector<Block> &blocks)
{
  for (const Block &b : blocks)
  {
    size_t wrong = 0;
    for (size_t i = 0; i < b.size; ++i) wrong += b.at[i] != b.fill;
    EXPECT_EQ(wrong, 0u) << "block of " << b.size << " bytes filled with " << int(b.fill);
  }
}

uint8_t *Take(BlockPool &pool, size_t size) { return static_cast<uint8_t *>(pool.Allocate(size)); }
} // namespace

// Sizes around the grain and the region size, all held at once: each block
// holds all its bytes, on the grain, and none reaches into another.
TEST(BlockPool, BlocksOfEverySizeHoldTheirBytesApart)
{
  const size_t G = BlockPool::Grain, R = BlockPool::RegionMin;
  const size_t sizes[] = {0, 1, G - 1, G, G + 1, 3 * G + 5, HugePageSize - 1, HugePageSize + 1, R - 1, R, R + 1,
                          2 * R + 3};
  BlockPool pool;
  std::vector<Block> blocks;
  for (size_t size : sizes)
  {
    uint8_t *at = Take(pool, size);
    ASSERT_NE(at, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % G, 0u) << size;
    blocks.push_back({at, size, static_cast<uint8_t>(blocks.size() + 1)});
  }
  Fill(blocks);
  ExpectKept(blocks);
}

// Sizes no region can hold fail, and the pool goes on serving.
TEST(BlockPool, SizesPastTheAddressSpaceFail)
{
  BlockPool pool;
  for (size_t size : {SIZE_MAX, SIZE_MAX - BlockPool::Grain + 2, SIZE_MAX / 2 + 1, SIZE_MAX / 2})
    EXPECT_EQ(pool.Allocate(size), nullptr) << size;
  EXPECT_EQ(pool.MappedBytes(), 0u);
  uint8_t *at = Take(pool, 100);
  ASSERT_NE(at, nullptr);
  std::memset(at, 7, 100);
  EXPECT_TRUE(pool.Free(at));
}

// Only the pool's own blocks, each once, are taken back.
TEST(BlockPool, FreeTakesBackOnlyItsOwnBlocks)
{
  BlockPool pool, other;
  uint8_t *at = Take(pool, 1000);
  ASSERT_NE(at, nullptr);
  void *heap = std::malloc(1000);
  EXPECT_FALSE(pool.Free(heap));
  EXPECT_FALSE(pool.Free(at + BlockPool::Grain));
  EXPECT_FALSE(other.Free(at));
  EXPECT_FALSE(pool.Free(nullptr));
  EXPECT_TRUE(pool.Free(at));
  EXPECT_FALSE(pool.Free(at));
  std::free(heap);
}

// Without leave to map, a block comes only from the room of regions mapped
// already.
TEST(BlockPool, WithoutLeaveToMapOnlyTheRoomLeftServes)
{
  BlockPool pool;
  EXPECT_EQ(pool.Allocate(100, false), nullptr);
  EXPECT_EQ(pool.MappedBytes(), 0u);
  uint8_t *big = Take(pool, BlockPool::RegionMin - 1000);
  ASSERT_NE(big, nullptr);
  uint8_t *rest = static_cast<uint8_t *>(pool.Allocate(500, false));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(pool.Allocate(1000, false), nullptr);
  EXPECT_EQ(pool.MappedBytes(), BlockPool::RegionMin);
  std::vector<Block> blocks = {{big, BlockPool::RegionMin - 1000, 1}, {rest, 500, 2}};
  Fill(blocks);
  ExpectKept(blocks);
}

// A freed block is joined with its free neighbours, whichever goes first:
// the whole region serves one block again without another being mapped.
TEST(BlockPool, FreedNeighboursJoin)
{
  const size_t third = BlockPool::RegionMin / 3 / BlockPool::Grain * BlockPool::Grain;
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
  for (const auto &order : orders)
  {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    BlockPool pool;
    uint8_t *parts[3];
    for (uint8_t *&part : parts) ASSERT_NE(part = Take(pool, third), nullptr);
    const size_t mapped = pool.MappedBytes();
    for (int i : order) EXPECT_TRUE(pool.Free(parts[i]));
    EXPECT_EQ(Take(pool, BlockPool::RegionMin), parts[0]);
    EXPECT_EQ(pool.MappedBytes(), mapped);
  }
}

// The blocks of a mipmap chain as a conversion takes and frees them: each
// level's pixels and encoded bytes, the level above freed once the next is
// made. Freed blocks are taken again (the pool does not grow after the
// first levels), and every live block keeps its level's bytes.
TEST(BlockPool, BlocksReusedAlongAChainKeepEachLevelsBytes)
{
  BlockPool pool;
  std::vector<Block> live;
  uint8_t level = 1;
  size_t mappedAfterTop = 0;
  for (size_t side = 1024; side >= 4; side /= 2, ++level)
  {
    Block pixels{Take(pool, side * side * 4), side * side * 4, level};
    Block encoded{Take(pool, side * side / 2), side * side / 2, static_cast<uint8_t>(level + 100)};
    ASSERT_NE(pixels.at, nullptr);
    ASSERT_NE(encoded.at, nullptr);
    Fill({pixels, encoded});
    // The level above has its pixels freed; its encoded bytes stay.
    if (!live.empty())
    {
      EXPECT_TRUE(pool.Free(live.front().at));
      live.erase(live.begin());
    }
    live.insert(live.begin(), pixels);
    live.push_back(encoded);
    ExpectKept(live);
    if (side == 1024) mappedAfterTop = pool.MappedBytes();
  }
  EXPECT_EQ(pool.MappedBytes(), mappedAfterTop);
}

// Populating leaves every byte as it was, of the block and of its
// neighbours in the pages it shares with them.
TEST(PopulateBlock, KeepsTheBytes)
{
  std::vector<uint8_t> bytes(5 * 4096 + 100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> before = bytes;
  PopulateBlock(bytes.data() + 50, bytes.size() - 150);
  EXPECT_EQ(bytes, before);
}

// Where the kernel refuses (here a mapping that may not be written) the
// call answers false and the memory is as it was; so do blocks too small to
// be worth the call, and nothing at all.
TEST(PopulateBlock, RefusalIsQuiet)
{
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = (PooledBlockMin / page + 2) * page;
  void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_FALSE(PopulateBlock(map, size));
  ASSERT_EQ(mprotect(map, size, PROT_READ | PROT_WRITE), 0);
  auto *bytes = static_cast<uint8_t *>(map);
  EXPECT_EQ(bytes[0], 0);
  bytes[size - 1] = 9;
  EXPECT_EQ(bytes[size - 1], 9);
  munmap(map, size);
  EXPECT_FALSE(PopulateBlock(nullptr, size));
  std::vector<uint8_t> small(PooledBlockMin - 1, 5);
  EXPECT_FALSE(PopulateBlock(small.data(), small.size()));
  EXPECT_EQ(small, std::vector<uint8_t>(PooledBlockMin - 1, 5));
}

// The memory budget: the language's storage charges it what it takes and
// gives back what it frees, and an allocation past it fails.
#include "essentials/Containers/array.h"
#include "essentials/Containers/recycledBlocks.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Memory/memoryBudget.h"
#include "essentials/Strings/rString.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace
{
struct Counted : RefCountPlain
{
  char payload[200];
};
struct Kept : RefCountPlain, Recycled<Kept>
{
  using Recycled::operator new;
  using Recycled::operator delete;
  char payload[40];
};

// One kind of storage: makes a block of `bytes` (kept until release).
struct Storage
{
  const char *what;
  long long bytes;
  std::function<void()> make;
  std::function<void()> release;
};
} // namespace

TEST(MemoryBudget, StorageIsChargedAndGivenBack)
{
  RString text;
  AutoArray<int> items;
  std::unique_ptr<Counted> counted;
  std::unique_ptr<Kept> kept;
  const std::string chars(999, 'x');
  const Storage kinds[] = {
    // A body holds its count, its size and the text with its end.
    {"string body", static_cast<long long>(offsetof(RString::Body, text)) + 1000,
     [&] { text = RString(chars.c_str()); }, [&] { text = RString(); }},
    {"container", 4000 * static_cast<long long>(sizeof(int)), [&] { items.Realloc(4000); },
     [&] { items.Clear(); items.Compact(); }},
    {"counted object", static_cast<long long>(sizeof(Counted)), [&] { counted.reset(new Counted); },
     [&] { counted.reset(); }},
    {"recycled block", static_cast<long long>(sizeof(Kept)), [&] { kept.reset(new Kept); }, [&] { kept.reset(); }},
  };
  for (const Storage &s : kinds)
  {
    {
      // Made twice: the second time a recycled block comes from the kept
      // ones, and costs the same.
      MemoryBudget budget(1 << 20);
      for (int time = 0; time < 2; ++time)
      {
        s.make();
        EXPECT_EQ(budget.Held(), BlockCost(static_cast<size_t>(s.bytes))) << s.what;
        s.release();
        EXPECT_EQ(budget.Held(), 0) << s.what;
      }
    }
    {
      MemoryBudget budget(s.bytes - 1);
      EXPECT_THROW(s.make(), std::bad_alloc) << s.what;
      EXPECT_EQ(budget.Held(), 0) << s.what;
    }
  }
}

// Every block costs what the C heap sets aside for it: its size and one
// word, in steps of 16 bytes, at least 32.
TEST(MemoryBudget, ABlockCostsWhatTheHeapSetsAside)
{
  const struct
  {
    size_t size;
    long long cost;
  } cases[] = {{0, 0}, {1, 32}, {24, 32}, {25, 48}, {40, 48}, {41, 64}, {1000, 1008}, {1001, 1024}, {16000, 16016}};
  for (const auto &c : cases) EXPECT_EQ(BlockCost(c.size), c.cost) << c.size;
  // A size no heap can give is beyond every budget.
  MemoryBudget budget(1LL << 60);
  EXPECT_FALSE(ChargeBlock(0, static_cast<size_t>(-1) / 2));
  EXPECT_EQ(budget.Held(), 0);
}

// The allocator that fails once: the n-th charge is refused whatever its
// size, the ones before and after are taken.
TEST(MemoryBudget, TheNamedChargeIsRefusedWhateverItsSize)
{
  MemoryBudget budget(1 << 20);
  budget.RefuseCharge(3);
  RString first("a"), second(std::string(500, 'b').c_str());
  EXPECT_TRUE(budget.RefusalPending());
  EXPECT_THROW(RString("c"), std::bad_alloc);
  EXPECT_FALSE(budget.RefusalPending());
  EXPECT_EQ(budget.Held(), BlockCost(offsetof(RString::Body, text) + 2) + BlockCost(offsetof(RString::Body, text) + 501));
  RString third("d");
  EXPECT_EQ(third, "d");
}

TEST(MemoryBudget, InnermostBudgetIsInForceAndPausesLetEverythingThrough)
{
  EXPECT_EQ(MemoryBudget::Current(), nullptr);
  MemoryBudget outer(100);
  {
    MemoryBudget inner(1 << 20);
    EXPECT_EQ(MemoryBudget::Current(), &inner);
    RString text(std::string(500, 'y').c_str());
    EXPECT_GT(inner.Held(), 500);
    EXPECT_EQ(outer.Held(), 0);
  }
  EXPECT_EQ(MemoryBudget::Current(), &outer);
  {
    MemoryBudgetPause pause;
    EXPECT_EQ(MemoryBudget::Current(), nullptr);
    RString text(std::string(500, 'z').c_str());
  }
  EXPECT_EQ(MemoryBudget::Current(), &outer);
  EXPECT_THROW(RString(std::string(500, 'w').c_str()), std::bad_alloc);
}

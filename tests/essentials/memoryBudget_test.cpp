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

// One kind of storage: makes a block of at least `bytes` (kept until
// release) and says how many bytes the budget must be charged for it at
// least.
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
      MemoryBudget budget(1 << 20);
      s.make();
      EXPECT_GE(budget.Held(), s.bytes) << s.what;
      EXPECT_LT(budget.Held(), s.bytes + 64) << s.what;
      s.release();
      EXPECT_EQ(budget.Held(), 0) << s.what;
    }
    {
      MemoryBudget budget(s.bytes - 1);
      EXPECT_THROW(s.make(), std::bad_alloc) << s.what;
      EXPECT_EQ(budget.Held(), 0) << s.what;
    }
  }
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

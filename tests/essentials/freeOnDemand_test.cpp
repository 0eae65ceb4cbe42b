/*
 * Checks the global list of objects that can give memory back, and the helper that frees an
 * object's items until a wanted amount is reached. The fake class below keeps byte counts in place
 * of real memory. The list outlives each test, so the tests that read it rely on members unlinking
 * themselves when destroyed.
 */
#include "essentials/freeOnDemand.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
class Freeable : public MemoryFreeOnDemandHelper
{
public:
  float priority;
  std::vector<size_t> items; // bytes of each item, freed from the back
  int freedItems = 0;

  explicit Freeable(float p, std::vector<size_t> it = {}) : priority(p), items(std::move(it)) {}
  float Priority() const override { return priority; }
  size_t FreeOneItem() override
  {
    if (items.empty()) return 0;
    size_t n = items.back();
    items.pop_back();
    ++freedItems;
    return n;
  }
};

std::vector<float> Priorities()
{
  std::vector<float> p;
  for (IMemoryFreeOnDemand *m = FreeOnDemandList.First(); m; m = FreeOnDemandList.Next(m)) p.push_back(m->Priority());
  return p;
}
} // namespace

TEST(FreeOnDemand, ListIsInAscendingPriorityEqualOnesInOrder)
{
  Freeable one(1), two(2), three(3), twoAgain(2), zero(0);
  RegisterMemoryFreeOnDemand(&one);
  RegisterMemoryFreeOnDemand(&two);
  RegisterMemoryFreeOnDemand(&three);
  RegisterMemoryFreeOnDemand(&twoAgain);
  // Registered last yet expected first, since 0 is the lowest priority.
  RegisterMemoryFreeOnDemand(&zero);
  EXPECT_EQ(Priorities(), (std::vector<float>{0, 1, 2, 2, 3}));
  EXPECT_EQ(FreeOnDemandList.Next(&two), &twoAgain);
  EXPECT_EQ(FreeOnDemandList.Next(&twoAgain), &three);
}

TEST(FreeOnDemand, DestroyedMembersLeaveTheList)
{
  Freeable keep(1);
  RegisterMemoryFreeOnDemand(&keep);
  {
    Freeable gone(0.5f);
    RegisterMemoryFreeOnDemand(&gone);
    EXPECT_EQ(Priorities().size(), 2u);
  }
  EXPECT_EQ(Priorities(), (std::vector<float>{1}));
  keep.Unlink();
  EXPECT_TRUE(FreeOnDemandList.Empty());
}

TEST(FreeOnDemand, FreeStopsOnceTheAmountIsReached)
{
  Freeable f(0, {60, 60, 60});
  // One item of 60 is short of 100, so a second goes and the sum is 120; the third stays for
  // FreeAll.
  EXPECT_EQ(f.Free(100), 120u);
  EXPECT_EQ(f.freedItems, 2);
  EXPECT_EQ(f.FreeAll(), 60u);
  EXPECT_EQ(f.freedItems, 3);
  EXPECT_EQ(f.Free(10), 0u);
  EXPECT_EQ(f.MemoryControlled(), 0u);
}

#include "essentials/Containers/array.h"
#include "essentials/Containers/enumNames.h"
#include "essentials/Containers/linkBidir.h"
#include "essentials/Containers/nameHashMap.h"
#include "essentials/Containers/podBlock.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rString.h"
#include "tests/support/testSupport.h"
#include "essentials/Memory/memoryBudget.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

TEST(AutoArray, GrowthRule)
{
  AutoArray<int> a;
  std::vector<int> caps;
  for (int i = 0; i < 217; ++i)
  {
    a.Add(i);
    if (caps.empty() || caps.back() != a.MaxSize()) caps.push_back(a.MaxSize());
  }
  EXPECT_EQ(caps, (std::vector<int>{32, 64, 96, 144, 216, 324}));
  AutoArray<int> b;
  b.Resize(10);
  EXPECT_EQ(b.MaxSize(), 41);
  for (int v : b) EXPECT_EQ(v, 0);
}

// Trimming needs a new, smaller block; without memory for it the array keeps
// its storage and its elements, and growing still fails as it must.
TEST(AutoArray, TrimmingWithoutMemoryKeepsTheStorage)
{
  AutoArray<int> items;
  for (int i = 0; i < 1000; ++i) items.Add(i);
  items.Resize(10);
  const int capacity = items.MaxSize();
  MemoryBudget none(0);
  items.Compact();
  EXPECT_EQ(items.MaxSize(), capacity);
  ASSERT_EQ(items.Size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items[i], i);
  EXPECT_THROW(items.Realloc(capacity + 1), std::bad_alloc);
}

TEST(AutoArray, DeleteOutOfRangeIsRefused)
{
  AutoArray<int> a;
  for (int i = 0; i < 4; ++i) a.Add(i);
  LogCapture log;
  a.Delete(3, 2);
  a.Delete(-1, 1);
  a.Delete(0, -1);
  EXPECT_EQ(a.Size(), 4);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Containers/array(816) : Array index out of range\n");
  a.Delete(1, 2);
  ASSERT_EQ(a.Size(), 2);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 3);
}

TEST(AutoArray, CountedElementsMoveWithoutLeaks)
{
  AutoArray<RString> a;
  RString probe("probe");
  for (int i = 0; i < 300; ++i) a.Add(probe);
  EXPECT_EQ(probe.GetRefCount(), 301);
  a.Add(a[0]); // an element of the array itself, across a reallocation
  EXPECT_EQ(probe.GetRefCount(), 302);
  a.Delete(0, 100);
  EXPECT_EQ(probe.GetRefCount(), 202);
  AutoArray<RString> copy(a);
  EXPECT_EQ(probe.GetRefCount(), 403);
  a.Clear();
  copy.Resize(1);
  EXPECT_EQ(probe.GetRefCount(), 2);
}

TEST(AutoArray, InlineAllocatorUsesCallerBuffer)
{
  // The first Add asks for 32 elements, so the buffer is taken whole when it
  // holds at least that many.
  int local[64];
  {
    AutoArray<int, MemAllocInline> a(std::in_place, local, static_cast<int>(sizeof local));
    a.Add(1);
    EXPECT_EQ(a.Data(), local);
    EXPECT_EQ(a.MaxSize(), 64);
    for (int i = 0; i < 70; ++i) a.Add(i);
    EXPECT_NE(a.Data(), local);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[70], 69);
  }
  int small[16];
  {
    AutoArray<int, MemAllocInline> b(std::in_place, small, static_cast<int>(sizeof small));
    b.Add(1); // 32 elements do not fit: the heap is used
    EXPECT_NE(b.Data(), small);
  }
}

struct Counted : RefCount
{
  static int live;
  Counted() { ++live; }
  ~Counted() override { --live; }
};
int Counted::live = 0;

TEST(Ref, CountsAndReleases)
{
  {
    Ref<Counted> a(new Counted);
    Ref<Counted> b = a;
    EXPECT_EQ(a->RefCounter(), 2);
    AutoArray<Ref<Counted>> arr;
    for (int i = 0; i < 100; ++i) arr.Add(a);
    EXPECT_EQ(a->RefCounter(), 102);
    arr.Clear();
    b.Free();
    EXPECT_EQ(a->RefCounter(), 1);
    a = a;
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(QSort, SortsWithExplicitStack)
{
  for (int n : {0, 1, 2, 8, 9, 100, 5000})
  {
    std::vector<int> v(n);
    unsigned s = 12345;
    for (int &x : v) x = static_cast<int>((s = s * 1103515245u + 12345u) >> 16) % 97;
    QSort(v.data(), n, [](const int *a, const int *b) { return *a - *b; });
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
  }
  // Sorted and reverse input, the worst shapes for naive pivots.
  std::vector<int> up(100000), down(100000);
  for (int i = 0; i < 100000; ++i) up[i] = i, down[i] = 100000 - i;
  auto cmp = [](const int *a, const int *b) { return *a < *b ? -1 : *a > *b; };
  QSort(up.data(), 100000, cmp);
  QSort(down.data(), 100000, cmp);
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

TEST(QSort, SwapsStringHandles)
{
  RString items[] = {"c", "a", "b"};
  QSort(items, 3, [](const RString *a, const RString *b) { return strcmp(a->Data(), b->Data()); });
  EXPECT_STREQ(items[0].Data(), "a");
  EXPECT_STREQ(items[2].Data(), "c");
  EXPECT_EQ(items[0].GetRefCount(), 1);
}

struct Node : TLinkBidir<0>
{
  int v;
  explicit Node(int x) : v(x) {}
};

TEST(TLinkBidir, ListOrderAndUnlinkOnDestroy)
{
  TListBidir<Node> list;
  Node a(1), b(2);
  {
    Node c(3);
    list.Add(&a);
    list.Add(&b);
    list.Insert(&c);
    EXPECT_EQ(list.First()->v, 3);
  }
  std::vector<int> seen;
  for (Node *n = list.First(); n; n = list.Next(n)) seen.push_back(n->v);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_FALSE(a.IsLinked());
}

TEST(EnumNames, LookupAndError)
{
  static const EnumName table[] = {{1, "One"}, {2, "Two"}, {-1, ""}};
  EXPECT_STREQ(FindEnumName(table, 2).Data(), "Two");
  EXPECT_STREQ(FindEnumName(table, 7).Data(), "ERROR");
  EXPECT_EQ(FindEnumValue(table, "one"), 1);
  EXPECT_EQ(FindEnumValue(table, "three"), -1);
}

// A PodBlock grows past its first block and keeps its elements in order;
// copies are its own; the budget holds what its capacity costs and gets it
// all back.
TEST(PodBlock, GrowsKeepsItsElementsAndGivesTheBudgetBack)
{
  MemoryBudget budget(1LL << 30);
  {
    PodBlock<int> block;
    for (int i = 0; i < 300000; ++i) block.Add(i * 3);
    ASSERT_EQ(block.Size(), 300000);
    for (int i = 0; i < 300000; i += 1009) ASSERT_EQ(block[i], i * 3);
    EXPECT_EQ(budget.Held(), block.Held());
    block.Truncate(10);
    block.Compact();
    EXPECT_EQ(block.Held(), BlockCost(10 * sizeof(int)));
    EXPECT_EQ(budget.Held(), block.Held());
    PodBlock<int> copy = block;
    copy[0] = -1;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(copy.Size(), 10);
    EXPECT_EQ(copy[9], 27);
  }
  EXPECT_EQ(budget.Held(), 0);
}

// Past the budget a PodBlock refuses to grow and keeps what it holds.
TEST(PodBlock, GrowthPastTheBudgetIsRefused)
{
  MemoryBudget budget(4096);
  PodBlock<int> block;
  bool refused = false;
  try
  {
    for (int i = 0; i < 100000; ++i) block.Add(i);
  }
  catch (const std::bad_alloc &)
  {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_GT(block.Size(), 0);
  EXPECT_LE(budget.Held(), 4096);
  for (int i = 0; i < block.Size(); ++i) ASSERT_EQ(block[i], i);
}

// Layout stamps tell tables apart across threads too: stamps taken on
// several threads at once, past the end of a thread's first block, are
// never zero and never handed out twice.
TEST(NameHashMapLayout, StampsOfSeveralThreadsAreAllDistinct)
{
  constexpr int Threads = 3, PerThread = 150000;
  std::vector<std::vector<uint64_t>> taken(Threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < PerThread; ++i) taken[t].push_back(NewNameHashMapLayout());
    });
  for (std::thread &thread : threads) thread.join();
  std::vector<uint64_t> all;
  for (const std::vector<uint64_t> &some : taken) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  EXPECT_NE(all.front(), 0u);
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

#include <gtest/gtest.h>
#include <random>
#include "engine/ParamFile/paramEntryIndex.h"
#include "essentials/Strings/charTests.h"
#include "paramTestUtil.h"

namespace
{
std::string RandomCase(std::mt19937 &rng, const std::string &name)
{
  std::string s = name;
  for (char &c : s)
    if (rng() & 1) c = IsAsciiLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : c;
  return s;
}

// Position of name in the class by a plain scan ignoring case.
int LinearFind(const ParamClass &cls, const char *name)
{
  for (int i = 0; i < cls.EntryCountRaw(); ++i)
    if (AsciiCompareNoCase(cls.EntryAt(i)->GetName().Data(), name) == 0) return i;
  return -1;
}
} // namespace

// Random mixed-case adds and deletes on a class with a name index give the
// same answers as a linear scan, at every step.
TEST(NameIndex, MatchesLinearScan)
{
  std::mt19937 rng(20240611);
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) pool.push_back("name" + std::to_string(i * 7919 % 1000) + "x");
  NamedFile file;
  ParamClass *indexed = file.AddClass("Indexed");
  indexed->OptimizeFind();
  ASSERT_TRUE(indexed->HasIndex());
  Log log; // duplicate adds are reported; they are part of the test
  for (int step = 0; step < 6000; ++step)
  {
    const std::string &base = pool[rng() % pool.size()];
    std::string name = RandomCase(rng, base);
    switch (rng() % 4)
    {
    case 0:
    case 1: indexed->Add(RStringB(name.c_str()), static_cast<int>(step)); break;
    case 2: indexed->AddClass(RStringB(name.c_str())); break;
    case 3: indexed->Delete(RStringB(name.c_str())); break;
    }
    if (step % 50 == 0 || step > 5900)
      for (const std::string &probe : pool)
      {
        std::string p = RandomCase(rng, probe);
        ASSERT_EQ(indexed->FindIndex(p.c_str()), LinearFind(*indexed, p.c_str())) << "step " << step << " " << p;
      }
  }
  // Every entry's name maps to its own position.
  for (int i = 0; i < indexed->EntryCountRaw(); ++i)
    EXPECT_EQ(indexed->FindIndex(indexed->EntryAt(i)->GetName()), i);
  file.Clear();
}

TEST(NameIndex, LargeClassAndGrowth)
{
  NamedFile file;
  ParamClass *big = file.AddClass("Big");
  for (int i = 0; i < 1000; ++i) big->Add(RStringB(("Entry" + std::to_string(i)).c_str()), i);
  big->OptimizeFind();
  EXPECT_EQ(big->FindEntry("ENTRY500")->GetInt(), 500);
  EXPECT_EQ(big->FindIndex("entry999"), 999);
  EXPECT_EQ(big->FindIndex("entry1000"), -1);
  big->Delete("entry0");
  EXPECT_EQ(big->FindIndex("Entry1"), 0);
  EXPECT_EQ(big->FindIndex("Entry999"), 998);
  big->Add("Entry0", 7);
  EXPECT_EQ(big->FindIndex("entry0"), 999);
  file.Clear();

  ParamEntryIndex index;
  EXPECT_EQ(index.BucketCount(), 15);
  for (int i = 0; i < 241; ++i) index.Add(RStringB(("n" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(index.BucketCount(), 31); // more than 16 a bucket on average
  index.Add(RStringB("N7"), 70); // present (any case): the position is replaced
  EXPECT_EQ(index.Stored(), 241);
  EXPECT_EQ(index.Find("n7"), 70);
  for (int i = 0; i < 241; ++i) EXPECT_TRUE(index.Remove(("N" + std::to_string(i)).c_str()));
  EXPECT_EQ(index.BucketCount(), 15); // empty again: back to the start
  EXPECT_FALSE(index.Remove("n1"));
  index.Init(1000);
  EXPECT_EQ(index.BucketCount(), 63);
}

// Names whose h * 33 + c values are all equal, in either case ("c0" and
// "ar" hash alike), are found, replaced and removed ignoring case as any
// others, with the same growth.
TEST(NameIndex, NamesThatCollideUnderThePlainHash)
{
  auto name = [](int i, bool upper) {
    std::string s = upper ? "X" : "x";
    for (int bit = 0; bit < 12; ++bit) s += (i >> bit & 1) ? (upper ? "AR" : "ar") : (upper ? "C0" : "c0");
    return s;
  };
  ParamEntryIndex index;
  for (int i = 0; i < 4096; ++i) index.Add(RStringB(name(i, i % 3 == 0).c_str()), i);
  EXPECT_EQ(index.Stored(), 4096);
  EXPECT_EQ(index.BucketCount(), 511); // the first of 15, 31, ... with 16 * 511 >= 4096
  index.Add(RStringB(name(5, true).c_str()), -5); // present in the other case: replaced
  EXPECT_EQ(index.Stored(), 4096);
  for (int i = 0; i < 4096; i += 2) ASSERT_TRUE(index.Remove(name(i, i % 4 == 0).c_str())) << i;
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(index.Find(name(i, i % 5 == 0).c_str()), i % 2 ? (i == 5 ? -5 : i) : -1) << i;
}

// Interned variable names: one record a text, made once and forgotten with
// its last holder.
#include <set>
#include <string>
#include <vector>
#include "engine/Evaluator/varName.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
std::string Colliding(int i) { return CollidingName(i, '_', 16); }
} // namespace

TEST(VarNames, OneRecordForEachText)
{
  Ref<VarName> a = InternName("_speed");
  Ref<VarName> b = InternName(std::string("_speed").c_str());
  EXPECT_EQ(a.GetRef(), b.GetRef());
  EXPECT_STREQ(a->Data(), "_speed");
  EXPECT_EQ(a->Length(), 6);
  EXPECT_EQ(a->Hash(), NameHash("_speed"));
  EXPECT_TRUE(a->IsLocal());
  EXPECT_FALSE(InternName("speed")->IsLocal());
  // Texts are taken exactly: another case is another name.
  EXPECT_NE(InternName("_Speed").GetRef(), a.GetRef());
  // An identifier is lowered first, and a part of a text can be interned.
  const char *source = "_SpEeD = 1";
  EXPECT_EQ(InternIdentifier(source, 6).GetRef(), a.GetRef());
  EXPECT_EQ(InternName("_speedy", 6).GetRef(), a.GetRef());
  // A long identifier is lowered as well.
  const std::string longName = "_" + std::string(200, 'Q');
  Ref<VarName> lowered = InternIdentifier(longName.c_str(), static_cast<int>(longName.size()));
  EXPECT_EQ(lowered->Data(), "_" + std::string(200, 'q'));
  // The key carries the record's hash and text.
  NameKey key = a->Key();
  EXPECT_EQ(key.Hash(), a->Hash());
  EXPECT_EQ(key.Text(), a->Data());
  EXPECT_EQ(FindVarName("_speed"), a.GetRef());
}

TEST(VarNames, ARecordGoesWithItsLastHolder)
{
  const int before = VarNameCount();
  {
    Ref<VarName> held = InternName("_only_here");
    Ref<VarName> again = InternName("_only_here");
    EXPECT_EQ(VarNameCount(), before + 1);
    EXPECT_EQ(FindVarName("_only_here"), held.GetRef());
    held = nullptr;
    EXPECT_EQ(FindVarName("_only_here"), again.GetRef());
  }
  EXPECT_EQ(VarNameCount(), before);
  EXPECT_EQ(FindVarName("_only_here"), nullptr);
  // Made anew after it was forgotten.
  Ref<VarName> anew = InternName("_only_here");
  EXPECT_STREQ(anew->Data(), "_only_here");
  EXPECT_EQ(FindVarName("_only_here"), anew.GetRef());
}

// Names chosen to share a bucket of h * 33 + c are each their own record,
// found again among the others, and all go with their holders.
TEST(VarNames, NamesThatCollideUnderTheTextHashStayApart)
{
  const int before = VarNameCount();
  {
    constexpr int Count = 1 << 16;
    std::vector<Ref<VarName>> records;
    records.reserve(Count);
    for (int i = 0; i < Count; ++i) records.push_back(InternName(Colliding(i).c_str()));
    std::set<const VarName *> distinct;
    for (const Ref<VarName> &r : records) distinct.insert(r.GetRef());
    EXPECT_EQ(distinct.size(), size_t(Count));
    EXPECT_EQ(VarNameCount(), before + Count);
    for (int i = 0; i < Count; i += 97)
    {
      ASSERT_EQ(InternName(Colliding(i).c_str()).GetRef(), records[i].GetRef()) << i;
      ASSERT_EQ(FindVarName(Colliding(i).c_str()), records[i].GetRef()) << i;
    }
    EXPECT_EQ(FindVarName(Colliding(0).substr(0, 5).c_str()), nullptr);
  }
  EXPECT_EQ(VarNameCount(), before);
}

// The macro table: buckets, growth, removal and the placeholder.
#include <gtest/gtest.h>
#include <string>
#include "engine/PreprocC/preprocC.h"

// The limits follow from 16 macros per bucket: 15 * 16 = 240 still fit, and the 241st brings the
// step to 2 * 15 + 1 = 31. In the same way 31 * 16 = 496 fit, and the 497th leads to 63.
TEST(PreprocMacroTable, GrowsFrom15To31BucketsAtThe241stMacro)
{
  PreprocMacroTable table;
  EXPECT_EQ(table.BucketCount(), 15);
  for (int i = 0; i < 240; ++i) table.Add(PreprocDefineSymb(RString(("M" + std::to_string(i)).c_str()), RString("x")));
  EXPECT_EQ(table.BucketCount(), 15);
  table.Add(PreprocDefineSymb(RString("M240"), RString("x")));
  EXPECT_EQ(table.BucketCount(), 31);
  EXPECT_EQ(table.Count(), 241);
  // Looks the names up again after the growth, because a name's bucket depends on the bucket count
  // and an item left in its old place would no longer be found.
  for (int i = 0; i < 241; ++i) ASSERT_NE(table.Find(("M" + std::to_string(i)).c_str()), nullptr) << i;
  // 31 buckets hold 496 items before the next step to 63.
  for (int i = 241; i < 496; ++i) table.Add(PreprocDefineSymb(RString(("M" + std::to_string(i)).c_str()), RString()));
  EXPECT_EQ(table.BucketCount(), 31);
  table.Add(PreprocDefineSymb(RString("M496"), RString()));
  EXPECT_EQ(table.BucketCount(), 63);
}

TEST(PreprocMacroTable, RemovingTheLastMacroResetsTo15Buckets)
{
  PreprocMacroTable table;
  for (int i = 0; i < 300; ++i) table.Add(PreprocDefineSymb(RString(("M" + std::to_string(i)).c_str()), RString()));
  ASSERT_EQ(table.BucketCount(), 31);
  // A name that is not there is reported by false, and the 300 removals that follow still find
  // their macros.
  EXPECT_FALSE(table.Remove("missing"));
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(table.Remove(("M" + std::to_string(i)).c_str()));
  EXPECT_EQ(table.Count(), 0);
  // Only the state after the last removal is pinned down. Whether the table shrinks earlier is
  // left open here.
  EXPECT_EQ(table.BucketCount(), 15);
}

TEST(PreprocMacroTable, AddingAPresentNameReplacesBodyParamsAndKind)
{
  PreprocMacroTable table;
  PreprocDefineSymb withParams(RString("F"), RString("x+1"));
  withParams.hasParams = true;
  withParams.AddParam(0, RString("x"));
  table.Add(std::move(withParams));
  // Set by hand to look like a macro that is being expanded twice over at the moment it is defined
  // again.
  table.Find("F")->inExpansion = 2;
  // The new symbol has no parameters, so the old list must go as well as the flag; otherwise
  // "plain" would still carry the x of the earlier definition.
  table.Add(PreprocDefineSymb(RString("F"), RString("plain")));
  const PreprocDefineSymb *f = table.Find("F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_STREQ(f->value, "plain");
  EXPECT_FALSE(f->hasParams);
  EXPECT_EQ(f->params.Count(), 0);
  EXPECT_EQ(f->inExpansion, 2); // the count of expansions in progress stays
}

TEST(PreprocMacroTable, NamesCompareWithCase)
{
  PreprocMacroTable table;
  table.Add(PreprocDefineSymb(RString("Abc"), RString("1")));
  EXPECT_NE(table.Find("Abc"), nullptr);
  EXPECT_EQ(table.Find("abc"), nullptr);
  EXPECT_EQ(table.Find("ABC"), nullptr);
}

TEST(PreprocMacroTable, MissingNamesYieldThePlaceholder)
{
  PreprocMacroTable macros;
  // Get hands out a placeholder where Find returns null, so its callers can read the result
  // without a check. An inExpansion of 1 makes the placeholder look busy.
  const PreprocDefineSymb &m = macros.Get("nothing");
  EXPECT_STREQ(m.name, "00NULL00");
  EXPECT_EQ(m.inExpansion, 1); // never expanded
  PreprocParamTable params;
  EXPECT_STREQ(params.Get("x").name, "00NULL00");
  EXPECT_TRUE(params.Get("x").value.IsEmpty());
  PreprocSymbol byDefault;
  EXPECT_STREQ(byDefault.name, "00NULL00");
}

TEST(PreprocMacroTable, ParametersAreStoredByNameAndByNumber)
{
  PreprocDefineSymb m(RString("F"), RString());
  m.AddParam(0, RString("a"));
  m.AddParam(1, RString("b"));
  // Two parameters make four entries: "a" and "b" with empty values, and one entry per number
  // whose value is the name. FindParam(1) thus leads from the number 1 to "b".
  EXPECT_EQ(m.params.Count(), 4);
  ASSERT_NE(m.FindParam(1), nullptr);
  EXPECT_STREQ(m.FindParam(1)->value, "b");
  // Numbers 0 and 1 are in use, so 2 is the first one past the end and gives null.
  EXPECT_EQ(m.FindParam(2), nullptr);
  ASSERT_NE(m.params.Find("a"), nullptr);
  EXPECT_TRUE(m.params.Find("a")->value.IsEmpty());
}

/*
 * Checks the wildcard matcher against a slow reference and on patterns full of stars, then the
 * lookup that picks hints for a file name from the global TextureHintsList. The lookup tests add
 * items in a chosen order, ask FindTextureHints and tell by the size limit which item won. They
 * share that one list, so the fixture empties it after each test. The last test pins the enum name
 * tables by position.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/wildcard.h"
#include "img/Picture/textureHints.h"

namespace {

// Plain recursive matcher: tries every split after each '*'.
bool ReferenceMatch(const char *t, const char *p)
{
  if (!*p) return !*t;
  // The star is either dropped or eats one character and stays. For text "ab" and pattern "*b" it
  // eats 'a', is then dropped, and 'b' meets 'b'.
  if (*p == '*') return ReferenceMatch(t, p + 1) || (*t && ReferenceMatch(t + 1, p));
  if (!*t) return false;
  if (*p != '?' && AsciiToLower(*p) != AsciiToLower(*t)) return false;
  return ReferenceMatch(t + 1, p + 1);
}

TEST(Wildcard, AgreesWithExhaustiveReference)
{
  // The fixed seed makes a failing pair come up again on the next run.
  std::mt19937 rng(12345);
  // Both sets hold six characters, so "% 6" below never picks the closing zero.
  const char patternChars[] = "aAb*?\xE9";
  const char textChars[] = "aAbB\xE9\xC9";
  for (int iter = 0; iter < 200000; ++iter)
  {
    std::string p, t;
    // Patterns have 0 to 7 characters and texts 0 to 8, which includes empty ones and keeps the
    // recursive reference affordable.
    int pl = rng() % 8, tl = rng() % 9;
    for (int i = 0; i < pl; ++i) p += patternChars[rng() % 6];
    for (int i = 0; i < tl; ++i) t += textChars[rng() % 6];
    ASSERT_EQ(WildcardMatch(t.c_str(), p.c_str()), ReferenceMatch(t.c_str(), p.c_str()))
      << "text '" << t << "' pattern '" << p << "'";
  }
}

TEST(Wildcard, ManyStarsAnswerQuickly)
{
  // Exponential backtracking would not finish on these.
  std::string text(4000, 'a');
  std::string pattern;
  // The sixty pairs need only sixty of the 4000 letters, so there are very many ways to place the
  // stars.
  for (int i = 0; i < 60; ++i) pattern += "*a";
  EXPECT_TRUE(WildcardMatch(text.c_str(), pattern.c_str()));
  EXPECT_FALSE(WildcardMatch(text.c_str(), (pattern + "*b").c_str()));
  EXPECT_TRUE(WildcardMatch((text + "b").c_str(), (pattern + "*b").c_str()));
}

TEST(Wildcard, HighBytesCompareExactly)
{
  EXPECT_TRUE(WildcardMatch("\xE9", "\xE9"));
  EXPECT_FALSE(WildcardMatch("\xE9", "\xC9"));
}

class TextureHintsTest : public ::testing::Test
{
protected:
  // The list outlives a test; items left in it would answer the lookups of the next one.
  void TearDown() override { ClearTextureHints(); }
  void Add(const char *pattern, int limit)
  {
    TextureHints h;
    h._name = pattern;
    h._limitSize = limit;
    // The order of the calls matters, since the first matching item wins.
    TextureHintsList.Add(std::move(h));
  }
  int LimitOf(const char *fileName) { return FindTextureHints(fileName)->_limitSize; }
};

TEST_F(TextureHintsTest, DefaultsWhenListEmpty)
{
  const TextureHints *h = FindTextureHints("data/anything_co.paa");
  // The address is compared: with no match the lookup answers the shared default object itself.
  ASSERT_EQ(h, &DefaultTextureHints);
  EXPECT_TRUE(h->_name.IsEmpty());
  EXPECT_TRUE(h->_enableDXT);
  EXPECT_TRUE(h->_enableDynRange);
  EXPECT_EQ(h->_limitSize, 65536);
  EXPECT_EQ(h->_mipmapFilter, TexMipDefault);
  EXPECT_EQ(h->_format, TexFormDefault);
  EXPECT_EQ(h->_errorMode, TexErrEye);
  EXPECT_EQ(h->_channelSwizzle[0], TSAlpha);
  EXPECT_EQ(h->_channelSwizzle[1], TSRed);
  EXPECT_EQ(h->_channelSwizzle[2], TSGreen);
  EXPECT_EQ(h->_channelSwizzle[3], TSBlue);
  EXPECT_TRUE(h->_virtualSwizzle);
  EXPECT_FALSE(h->_autoreduce);
}

TEST_F(TextureHintsTest, MatchesFileNamePart)
{
  Add("*_nohq.*", 1);
  Add("*_NO.paa", 2);
  Add("c:*", 3);        // only a whole name could match this: folders are stripped
  Add("tex?.paa", 4);
  Add("*", 5);

  struct Case
  {
    const char *file;
    int limit;
  };
  // "c:tex1.paa" answers 4 and not 3, so the drive prefix is cut off before the patterns are
  // tried.
  const Case cases[] = {
    {"rock_nohq.paa", 1},
    {"ROCK_NOHQ.PAA", 1},             // pattern lower, name upper
    {"rock_no.paa", 2},               // pattern upper, name lower
    {"p:\\data\\rock_nohq.paa", 1},   // backslash folders
    {"data/textures/rock_no.PAA", 2}, // forward-slash folders
    {"data\\x/tex1.paa", 4},          // mixed folders: after the last one
    {"c:tex1.paa", 4},                // drive letter without a folder
    {"tex12.paa", 5},                 // '?' is one character
    {"texture_nohq.tga", 1},          // the first of two matching items wins
    {"", 5},                          // '*' matches the empty name
  };
  for (const Case &c : cases) EXPECT_EQ(LimitOf(c.file), c.limit) << c.file;
}

TEST_F(TextureHintsTest, EmptyPatternMatchesOnlyEmptyName)
{
  Add("", 7);
  EXPECT_EQ(FindTextureHints("a.paa"), &DefaultTextureHints);
  // Nothing follows the last slash, so the name part is empty.
  EXPECT_EQ(LimitOf("folder/"), 7);
}

TEST_F(TextureHintsTest, ClearFreesTheList)
{
  // All forty patterns are equal; the limit 0 below is that of the first one added.
  for (int i = 0; i < 40; ++i) Add("*.paa", i);
  EXPECT_EQ(LimitOf("x.paa"), 0);
  UnloadTextureHints();
  EXPECT_EQ(TextureHintsList.Size(), 0);
  // The storage is given back too, not just the count set to zero.
  EXPECT_EQ(TextureHintsList.MaxSize(), 0);
  EXPECT_EQ(FindTextureHints("x.paa"), &DefaultTextureHints);
}

TEST(TextureHintsNames, EnumTables)
{
  EXPECT_STREQ(FindEnumName(GetEnumNames(TexMipDefault), TexMipNormalizeNormalMapAlpha).Data(),
               "NormalizeNormalMapAlpha");
  // The index is the place in the table, so the order of its entries is fixed as well.
  EXPECT_EQ(GetEnumNames(TexMipDefault)[3].value, TexMipNormalizeNormalMapAlpha);
  EXPECT_EQ(GetEnumNames(TexMipDefault)[4].value, TexMipNormalizeNormalMapFade);
  EXPECT_TRUE(GetEnumNames(TexMipDefault)[7].IsEnd());
  EXPECT_STREQ(FindEnumName(GetEnumNames(TexErrEye), TexErrDistanceXY).Data(), "DistanceXY");
  // A value without an entry gets the name "ERROR".
  EXPECT_STREQ(FindEnumName(GetEnumNames(TexErrEye), 9).Data(), "ERROR");
  EXPECT_TRUE(GetEnumNames(TexErrEye)[3].IsEnd());
}

} // namespace

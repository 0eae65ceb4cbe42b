/*
 * Covers the reference-counted string, the banks that intern strings, the string hash, wildcard
 * matching and path splitting. Strings share a body until one of them changes it, and a bank adds
 * a reference of its own to each body it holds, which is why the tests compare body pointers and
 * counts. Matching is checked against a slow recursive matcher kept here as the reference.
 */
#include "essentials/Strings/rString.h"
#include "essentials/Strings/rStringBank.h"
#include "essentials/Strings/pathNames.h"
#include "essentials/Strings/wildcard.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

TEST(RString, EmptyTextsMakeNoBody)
{
  EXPECT_EQ(RString("").GetBody(), nullptr);
  EXPECT_EQ(RString(static_cast<const char *>(nullptr)).GetBody(), nullptr);
  EXPECT_EQ(RString("abc", 0).GetBody(), nullptr);
  EXPECT_EQ(RString("", 4).GetBody(), nullptr);

  // A null text with a length reserves a buffer: five characters and the terminator give size 6,
  // while the text still reads as empty.
  RString buffer(nullptr, 5);
  ASSERT_NE(buffer.GetBody(), nullptr);
  EXPECT_EQ(buffer.GetBody()->size, 6);
  EXPECT_EQ(buffer.GetLength(), 0);

  EXPECT_STREQ(RString("abc", 2).Data(), "ab");
  // The length is an upper limit, so a shorter text ends at its own terminator.
  EXPECT_STREQ(RString("ab", 5).Data(), "ab");
}

TEST(RString, SharingAndLower)
{
  RString a("MiXed");
  RString b = a;
  EXPECT_EQ(a.GetBody(), b.GetBody());
  EXPECT_EQ(a.GetRefCount(), 2);
  // The body is shared with a, so lowering must first give b a copy of its own; otherwise a would
  // change too.
  b.Lower();
  EXPECT_STREQ(a.Data(), "MiXed");
  EXPECT_STREQ(b.Data(), "mixed");
  EXPECT_NE(a.GetBody(), b.GetBody());

  const RString::Body *before = b.GetBody();
  b.Lower(); // no capitals: no copy
  EXPECT_EQ(b.GetBody(), before);

  a = a; // self-assignment keeps the body
  EXPECT_STREQ(a.Data(), "MiXed");
  EXPECT_TRUE(RString() == RString(""));
  EXPECT_STREQ((RString("ab") + RString("cd")).Data(), "abcd");
  EXPECT_EQ((RString() + RString()).GetBody(), nullptr);
}

TEST(RString, FormatCutsAt1023)
{
  std::string big(2000, 'x');
  RString s = Format("%s", big.c_str());
  EXPECT_EQ(s.GetLength(), 1023);
}

TEST(RString, FormatByteSize)
{
  // The cases sit on both sides of each rounding step. Below 9.5 units one decimal is shown, from
  // there on whole numbers: 9727 / 1024 is 9.499 and gives 9.5 KB, 9728 / 1024 is 9.5 and gives 10
  // KB. From 999.5 the next unit takes over, as 1023488 does.
  struct Case { unsigned bytes; const char *text; } cases[] = {
    {0, "0 B"},          {999, "999 B"},          {1000, "1.0 KB"},     {9727, "9.5 KB"},
    {9728, "10 KB"},     {1023487, "999 KB"},     {1023488, "1.0 MB"},  {1048576, "1.0 MB"},
    {9961471, "9.5 MB"}, {9961472, "10 MB"},      {1048051711, "999 MB"}, {1048051712, "1.0 GB"},
    {0xFFFFFFFFu, "4.0 GB"},
  };
  for (const Case &c : cases) EXPECT_STREQ(FormatByteSize(c.bytes).Data(), c.text) << c.bytes;
}

TEST(RStringB, InterningSharesAndReleases)
{
  const char *text = "unique-interning-test-name";
  {
    RStringB a(text);
    RStringB b(text);
    EXPECT_EQ(a.GetBody(), b.GetBody());
    // Three references: a, b and the bank's own.
    EXPECT_EQ(a.GetRefCount(), 3);
    b.Free();
    EXPECT_EQ(a.GetRefCount(), 2);
  }
  // With the last user gone the bank lets go of the text too, so its own reference does not keep
  // it alive.
  EXPECT_EQ(StringBank().Find(text), StringBank().NotFound());
  RStringB again(text);
  EXPECT_EQ(again.GetRefCount(), 2);
}

TEST(RStringB, NoCaseBankKeepsFirstSpelling)
{
  RStringBNoCase a("AbcNoCaseTest");
  RStringBNoCase b("aBCnocasetest");
  EXPECT_EQ(a.GetBody(), b.GetBody());
  EXPECT_STREQ(b.Data(), "AbcNoCaseTest");
}

TEST(RStringBank, GrowsAndShrinks)
{
  RStringBank bank(false);
  EXPECT_EQ(bank.BucketCount(), 15);
  std::vector<RString> keep;
  for (int i = 0; i < 241; ++i)
  {
    keep.emplace_back(("s" + std::to_string(i)).c_str());
    bank.Add(keep.back());
    // 240 texts are sixteen for each of the 15 buckets and still fit; the 241st takes the table to
    // 2 * 15 + 1 = 31.
    if (i == 239) { EXPECT_EQ(bank.BucketCount(), 15); }
  }
  EXPECT_EQ(bank.BucketCount(), 31);
  for (int i = 0; i < 241; ++i)
  {
    EXPECT_NE(bank.Find(keep[i].Data()), bank.NotFound());
    EXPECT_TRUE(bank.Remove(keep[i].Data()));
  }
  EXPECT_EQ(bank.BucketCount(), 15);
  // Removing the last text gives up the table itself, and a Remove after that simply answers
  // false.
  EXPECT_FALSE(bank.HasTable());
  EXPECT_FALSE(bank.Remove("s0"));
}

// FindOrAdd answers the slot that holds the text, new or old, across the
// growth of the table: the slot a later Find answers, holding the one body.
TEST(RStringBank, FindOrAddAnswersTheSlotThatHoldsTheText)
{
  RStringBank bank(false);
  std::vector<const void *> bodies;
  for (int i = 0; i < 300; ++i)
  {
    std::string text = "f" + std::to_string(i);
    RString *slot = bank.FindOrAdd(text.c_str());
    ASSERT_NE(slot, bank.NotFound());
    EXPECT_STREQ(slot->Data(), text.c_str());
    EXPECT_EQ(bank.Find(text.c_str()), slot);
    // Bodies are remembered, not slots: the table grows on the way to 300 texts, and a slot
    // address taken earlier need not hold afterwards.
    bodies.push_back(slot->GetBody());
  }
  EXPECT_EQ(bank.Stored(), 300);
  EXPECT_EQ(bank.BucketCount(), 31);
  for (int i = 0; i < 300; ++i)
  {
    std::string text = "f" + std::to_string(i);
    EXPECT_EQ(bank.FindOrAdd(text.c_str())->GetBody(), bodies[i]) << text;
  }
  EXPECT_EQ(bank.Stored(), 300);
  bank.Clear(true);
}

// Texts whose h * 33 + c values are all equal ("c0" and "ar" hash alike)
// are each held once, found, and removed as any others.
TEST(RStringBank, TextsThatCollideUnderThePlainHash)
{
  auto text = [](int i, bool upper) {
    std::string s = "t";
    // Each of the eleven bits of i picks one of two pairs, giving 2048 different texts of one
    // hash: 99 * 33 + 48 and 97 * 33 + 114 are both 3315.
    for (int bit = 0; bit < 11; ++bit) s += (i >> bit & 1) ? (upper ? "AR" : "ar") : "c0";
    return s;
  };
  for (bool noCase : {false, true})
  {
    SCOPED_TRACE(noCase ? "ignoring case" : "exact");
    RStringBank bank(noCase);
    for (int i = 0; i < 2048; ++i) ASSERT_NE(bank.FindOrAdd(text(i, false).c_str()), bank.NotFound());
    EXPECT_EQ(bank.Stored(), 2048);
    // Sixteen texts a bucket put the limit of 127 buckets at 2032, so 2048 texts need the next
    // size, 255.
    EXPECT_EQ(bank.BucketCount(), 255);
    for (int i = 0; i < 2048; ++i)
    {
      RString *slot = bank.Find(text(i, true).c_str());
      // Only the "ar" pairs change with the capitals. Text 0 consists of "c0" pairs alone, so it
      // is the one the exact bank still finds.
      if (noCase || (i & 0x7ff) == 0)
      {
        ASSERT_NE(slot, bank.NotFound()) << i;
        EXPECT_STREQ(slot->Data(), text(i, false).c_str());
      }
      else EXPECT_EQ(slot, bank.NotFound()) << i;
    }
    for (int i = 0; i < 2048; ++i) ASSERT_TRUE(bank.Remove(text(i, false).c_str())) << i;
    EXPECT_FALSE(bank.HasTable());
  }
}

TEST(StringHash, Formula)
{
  // h = h * 33 + byte, unsigned
  EXPECT_EQ(HashString("a", 1000), 97);
  EXPECT_EQ(HashString("ab", 100000), 97 * 33 + 98);
  EXPECT_EQ(HashStringNoCase("AB", 100000), 97 * 33 + 98);
  // The byte must count as unsigned 255; a signed char would contribute -1.
  EXPECT_EQ(HashString("\xff", 1000), 255);
}

// Reference matcher that follows the recursive rules literally.
static bool RefMatch(const char *t, const char *p)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  if (!*t)
  {
    if (!*p) return true;
    // At the end of the text only stars may remain in the pattern, since each can stand for
    // nothing; a question mark still needs a character.
    if (*p == '*') return RefMatch(t, p + 1);
    return false;
  }
  if (!*p) return false;
  // Comes before the star rule and returns at once, so a star in the text uses up a star in the
  // pattern as a plain character: "*a" does not match "*".
  if (*p == '?' || lower(*p) == lower(*t)) return RefMatch(t + 1, p + 1);
  if (*p == '*')
  {
    // The star may take nothing or the whole rest, hence the bound includes the text's length.
    for (size_t i = 0; i <= strlen(t); ++i)
      if (RefMatch(t + i, p + 1)) return true;
  }
  return false;
}

TEST(Wildcard, Cases)
{
  struct Case { const char *text, *pattern; bool match; } cases[] = {
    {"grass_CO.paa", "*_co.*", true}, {"abc", "a?c", true}, {"ab", "ab?", false},
    {"", "*", true},                  {"a", "", false},     {"", "", true},
    {"abc", "*", true},               {"abc", "a*c", true}, {"abc", "a*b", false},
    {"a*c", "a*c", true},             {"*", "*x", false},   {"xyz", "**z", true},
    {"sky_day.paa", "sky*", true},    {"SKY.PAA", "sky.paa", true},
  };
  for (const Case &c : cases)
  {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    // The reference is held to the same hand-written answers, so that the exhaustive comparison
    // below rests on a checked matcher.
    EXPECT_EQ(RefMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
  }
}

TEST(Wildcard, AgreesWithReferenceOnAllSmallInputs)
{
  const char alphabet[] = {'a', 'b', '*', '?'};
  // Every text over {a,b,*} up to 5 characters against every pattern over
  // {a,b,*,?} up to 5 characters.
  auto forAll = [](int maxLen, int symbols, const char *alpha, auto fn) {
    std::string s;
    // A std::function because the lambda calls itself. Every prefix is passed to fn before it is
    // extended, the empty string included, and the pop after each call restores the shared string
    // for the next symbol.
    std::function<void()> rec = [&]() {
      fn(s);
      if (static_cast<int>(s.size()) == maxLen) return;
      for (int i = 0; i < symbols; ++i)
      {
        s.push_back(alpha[i]);
        rec();
        s.pop_back();
      }
    };
    rec();
  };
  // Texts use the first three symbols and patterns all four: 364 texts against 1365 patterns.
  forAll(5, 3, alphabet, [&](const std::string &text) {
    forAll(5, 4, alphabet, [&](const std::string &pattern) {
      ASSERT_EQ(WildcardMatch(text.c_str(), pattern.c_str()), RefMatch(text.c_str(), pattern.c_str()))
        << text << " ~ " << pattern;
    });
  });
}

TEST(Wildcard, ManyStarsStayFast)
{
  std::string text(2000, 'a');
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "*a";
  // The final b is nowhere in the text, so the match must fail. Trying every split for each of the
  // 200 stars, as RefMatch does, would not finish in practical time, so it is not run here.
  pattern += "b";
  EXPECT_FALSE(WildcardMatch(text.c_str(), pattern.c_str()));
}

TEST(PathNames, FileNameAndExtension)
{
  EXPECT_STREQ(GetFileName("c:\\tex\\a.paa"), "a.paa");
  EXPECT_STREQ(GetFileName("c:a.paa"), "a.paa");
  EXPECT_STREQ(GetFileName("data/a.paa"), "a.paa");
  EXPECT_STREQ(GetFileName("/abs/dir\\x.tga"), "x.tga");
  EXPECT_STREQ(GetFileName("plain"), "plain");
  EXPECT_STREQ(GetFileExtension("a.b.paa"), ".paa");
  EXPECT_STREQ(GetFileExtension("noext"), "");
  // The dot belongs to the directory, so the file itself has no extension.
  EXPECT_STREQ(GetFileNameExtension("dir.d/file"), "");
}

#include "paramBinFixtures.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
// The tree of the hand-made fixtures:
// class A { x = 5; s = "hi"; arr[] = {1.5, "t", {2}}; }; class B : A {};
std::string FixtureDump(const char *rootName)
{
  NamedFile file;
  file.SetName(RStringB(rootName));
  ParamClass *a = file.AddClass("A");
  a->Add("x", 5);
  a->Add("s", "hi");
  ParamEntry *arr = a->AddArray("arr").GetEntry();
  arr->AddValue(1.5f);
  arr->AddValue("t");
  arr->AddArrayValue()->AddValue(2);
  file.AddClass("B")->SetBase(a);
  std::string dump = Dump(file);
  file.Clear();
  return dump;
}

// Strings of versions 2 to 4: a reference into a table that grows as the
// file is read; a new string follows its index.
struct OldStrings
{
  int version;
  std::map<std::string, unsigned> table;
  void Ref(BinBuilder &b, const std::string &s)
  {
    auto it = table.find(s);
    unsigned index = it != table.end() ? it->second : static_cast<unsigned>(table.size());
    if (version >= 3) b.C(index);
    else b.U32(index);
    if (it == table.end())
    {
      table[s] = index;
      b.Z(s);
    }
  }
};

std::vector<unsigned char> OldFixture(int version, bool zeroWord = true)
{
  BinBuilder b;
  b.U32(0x50617200);
  if (zeroWord) b.U32(0);
  b.U32(static_cast<unsigned>(version));
  OldStrings str{version, {}};
  auto count = [&](unsigned n) { version >= 4 ? b.C(n) : b.U32(n); };
  str.Ref(b, "");
  b.Z("");
  count(2);
  b.U8(0);
  str.Ref(b, "A");
  b.Z("");
  count(3);
  b.U8(1).U8(2);
  str.Ref(b, "x");
  b.U32(5);
  b.U8(1).U8(0);
  str.Ref(b, "s");
  str.Ref(b, "hi");
  b.U8(2);
  str.Ref(b, "arr");
  count(3);
  b.U8(1).F(1.5f);
  b.U8(0);
  str.Ref(b, "t");
  b.U8(3);
  count(1);
  b.U8(2).U32(2);
  b.U8(0);
  str.Ref(b, "B");
  b.Z("A");
  count(0);
  b.U32(0); // the evaluator's trailer
  return b.bytes;
}

std::vector<unsigned char> Version7Fixture()
{
  const std::vector<std::string> strings = {"", "A", "B", "x", "s", "hi", "arr", "t"};
  auto ref = [&](const std::string &s) {
    return static_cast<unsigned>(std::find(strings.begin(), strings.end(), s) - strings.begin());
  };
  BinBuilder b;
  b.U32(0x50617200).U32(0).U32(7);
  size_t tableAt = b.Size();
  b.U32(0);
  size_t trailerAt = b.Size();
  b.U32(0);
  // Root body.
  b.C(ref("")).C(2);
  b.U8(0).C(ref("A"));
  size_t posA = b.Size();
  b.U32(0);
  b.U8(0).C(ref("B"));
  size_t posB = b.Size();
  b.U32(0);
  size_t rootEnd = b.Size();
  b.U32(0);
  // A.
  b.PatchU32(posA, static_cast<unsigned>(b.Size()));
  b.C(ref("")).C(3);
  b.U8(1).U8(2).C(ref("x")).U32(5);
  b.U8(1).U8(0).C(ref("s")).C(ref("hi"));
  b.U8(2).C(ref("arr")).C(3).U8(1).F(1.5f).U8(0).C(ref("t")).U8(3).C(1).U8(2).U32(2);
  b.U32(static_cast<unsigned>(b.Size() + 4));
  // B.
  b.PatchU32(posB, static_cast<unsigned>(b.Size()));
  b.C(ref("A")).C(0);
  b.U32(static_cast<unsigned>(b.Size() + 4));
  b.PatchU32(rootEnd, static_cast<unsigned>(b.Size()));
  b.PatchU32(tableAt, static_cast<unsigned>(b.Size()));
  b.U32(static_cast<unsigned>(strings.size()));
  for (const std::string &s : strings) b.Z(s);
  b.PatchU32(trailerAt, static_cast<unsigned>(b.Size()));
  b.U32(0);
  return b.bytes;
}

// A small file of every entry kind, written by SaveBin.
void SmallTree(ParamFile &file)
{
  ParamClass *a = file.AddClass("A");
  a->Add("x", 5);
  a->Add("s", "hi");
  ParamEntry *arr = a->AddArray("arr").GetEntry();
  arr->AddValue(1.5f);
  arr->AddArrayValue()->AddValue(2);
  ParamClass *b = file.AddClass("B");
  b->SetBase(a);
  b->AddClass("Inner")->Add("f", 0.25f);
  file.AddClass("Later", false, true);
  file.AddEntry(new ParamClassDelete(RStringB("Gone")), true);
}
} // namespace

TEST(ParamBin, HeaderBytes)
{
  NamedFile file;
  std::vector<unsigned char> bytes = SaveBytes(file);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12),
            (std::vector<unsigned char>{0x00, 0x72, 0x61, 0x50, 0, 0, 0, 0, 8, 0, 0, 0}));
  // An empty root: trailer offset, base "", count 0, end offset, trailer.
  BinBuilder want;
  want.U32(0x50617200).U32(0).U32(8).U32(22).U8(0).U8(0).U32(22).U32(0);
  EXPECT_EQ(bytes, want.bytes);
}

TEST(ParamBin, CompactNumbers)
{
  struct Case
  {
    unsigned value;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
    {0, {0x00}},
    {127, {0x7F}},
    {128, {0x80, 0x01}},
    {200, {0xC8, 0x01}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.value);
    QOStrStream out;
    SerializeBin w(&out);
    ParamBinWriteCompact(w, c.value);
    EXPECT_EQ(std::vector<unsigned char>(out.str(), out.str() + out.pcount()), c.bytes);
    QIStrStream in(c.bytes.data(), static_cast<int>(c.bytes.size()));
    SerializeBin r(&in);
    int got = ParamBinReadCompact(r);
    if (c.value <= 0x7FFFFFFF)
    {
      EXPECT_EQ(r.GetError(), LSNoError);
      EXPECT_EQ(static_cast<unsigned>(got), c.value);
    }
    else EXPECT_EQ(r.GetError(), LSUnsupportedFormat); // no count or index is that large
  }
  // Six bytes, and the end of the data inside a number, are errors.
  const std::vector<unsigned char> bad[] = {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, {0x80}, {}};
  for (const auto &b : bad)
  {
    LogCapture log;
    QIStrStream in(b.data(), static_cast<int>(b.size()));
    SerializeBin r(&in);
    EXPECT_EQ(ParamBinReadCompact(r), 0);
    EXPECT_EQ(r.GetError(), LSUnsupportedFormat);
  }
}

TEST(ParamBin, RandomTreesSurviveTheRoundTrip)
{
  for (unsigned seed = 1; seed <= 40; ++seed)
  {
    SCOPED_TRACE(seed);
    NamedFile file;
    RandomTree(seed).Fill(file, 0);
    std::vector<unsigned char> bytes = SaveBytes(file);
    NamedFile back;
    Log log;
    ASSERT_TRUE(ParseBytes(back, bytes)) << log.Text();
    back.SetName(file.GetName());
    EXPECT_EQ(Dump(back), Dump(file));
    EXPECT_FALSE(log.Has("Cannot find base")) << log.Text();
    // Written again, the bytes are the same.
    EXPECT_EQ(SaveBytes(back), bytes);
    file.Clear();
    back.Clear();
  }
}

TEST(ParamBin, SmallTreeRoundTripThroughFiles)
{
  TempDir dir;
  NamedFile file;
  SmallTree(file);
  std::string path = dir.File("cfg.bin");
  ASSERT_TRUE(file.SaveBin(path.c_str()));
  ParamFile back;
  ASSERT_TRUE(back.ParseBin(path.c_str()));
  EXPECT_STREQ(back.GetName(), path.c_str());
  back.SetName(file.GetName());
  EXPECT_EQ(Dump(back), Dump(file));
  ParamClass *b = ClassOf(back.FindEntry("B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetBaseClass(), ClassOf(back.FindEntry("A")));
  EXPECT_EQ(b->FindEntry("x")->GetInt(), 5); // inherited through the base
  EXPECT_NE(back.GetEvaluator(), nullptr);
  // The nested class records where its body lies.
  ParamClass *inner = ClassOf(b->FindEntry("Inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_GT(inner->GetSourceOffset(), 0);
  EXPECT_GT(inner->GetSourceSize(), 0);

  ParamFile missing;
  EXPECT_FALSE(missing.ParseBin(dir.File("none.bin").c_str()));
  file.Clear();
  back.Clear();
}

// A class without nested classes ends with its end offset, which points
// just past itself.
TEST(ParamBin, EndOffsetOfAClassWithoutNestedClasses)
{
  NamedFile file;
  file.AddClass("A")->Add("v", 1);
  std::vector<unsigned char> b = SaveBytes(file);
  // Root: base "" (16), count 1 (17), type 0 (18), "A" (19-20), position
  // (21-24), end offset (25-28); A's body at 29.
  auto u32 = [&](size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24); };
  ASSERT_EQ(u32(21), 29u);
  // A: base "", count 1, type 1, subtype 2, "v", 4 bytes, end offset.
  size_t end = 29 + 1 + 1 + 1 + 1 + 2 + 4;
  EXPECT_EQ(u32(end), end + 4);
  EXPECT_EQ(u32(25), end + 4); // the root's end: after A's body
  EXPECT_EQ(u32(12), end + 4); // and the trailer follows
  file.Clear();
}

TEST(ParamBin, OldVersionsAreRead)
{
  struct Case
  {
    const char *name;
    std::vector<unsigned char> bytes;
    int version;
  };
  const Case cases[] = {
    {"v2", OldFixture(2), 2},
    {"v3", OldFixture(3), 3},
    {"v4", OldFixture(4), 4},
    {"v4 without the zero word", OldFixture(4, false), 4},
    {"v7", Version7Fixture(), 7},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    ParamFile file;
    Log log;
    ASSERT_TRUE(ParseBytes(file, c.bytes)) << log.Text();
    EXPECT_TRUE(log.Has("Config No source uses old binary format " + std::to_string(c.version) + " - rebinarize"));
    EXPECT_EQ(Dump(file), FixtureDump(""));
    ParamClass *b = ClassOf(file.FindEntry("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetBaseClass(), ClassOf(file.FindEntry("A")));
    file.Clear();
  }
}

TEST(ParamBin, TheZeroWordIsOptional)
{
  NamedFile file;
  SmallTree(file);
  std::vector<unsigned char> bytes = SaveBytes(file);
  // Without the zero word every position moves 4 bytes back: rebuild the
  // file by hand from version 4 instead, and check the written one too.
  NamedFile back;
  Log log;
  ASSERT_TRUE(ParseBytes(back, bytes));
  EXPECT_TRUE(log.Empty()) << log.Text(); // version 8 reads silently
  std::vector<unsigned char> noZero = OldFixture(4, false);
  ParamFile old;
  ASSERT_TRUE(ParseBytes(old, noZero));
  EXPECT_EQ(Dump(old), FixtureDump(""));
  file.Clear();
  back.Clear();
  old.Clear();
}

TEST(ParamBin, VersionsFiveAndSixAndOthersAreRefused)
{
  for (int version : {5, 6, 1, 9, -1})
  {
    SCOPED_TRACE(version);
    BinBuilder b;
    b.U32(0x50617200).U32(0).U32(static_cast<unsigned>(version)).U32(0).U32(0).U8(0).U8(0);
    NamedFile file;
    Log log;
    QIStrStream in(b.bytes.data(), static_cast<int>(b.Size()));
    EXPECT_FALSE(file.ParseBin(in));
    EXPECT_TRUE(log.Has("Bad version " + std::to_string(version) + " in ParamFile")) << log.Text();
  }
  BinBuilder sig;
  sig.U32(0x50617201).U32(8);
  ParamFile file;
  QIStrStream in(sig.bytes.data(), static_cast<int>(sig.Size()));
  ::SerializeBin probe(&in);
  ParamFileContext ctx;
  EXPECT_FALSE(ctx.CheckSignature(probe));
  EXPECT_EQ(probe.GetError(), 1);
  EXPECT_FALSE(ParseBytes(file, sig.bytes));
}

TEST(ParamBin, BadStringReferences)
{
  // Version 4: index 5 with an empty table.
  BinBuilder b;
  b.U32(0x50617200).U32(0).U32(4).C(5);
  ParamFile file;
  Log log;
  EXPECT_FALSE(ParseBytes(file, b.bytes));
  EXPECT_TRUE(log.Has("ParamFile/paramFile(4317) : FileStructure error"));
  // Version 7: an index equal to the table's size may not add a string.
  std::vector<unsigned char> v7 = Version7Fixture();
  BinBuilder cut;
  cut.bytes = v7;
  size_t table = v7[12] | (v7[13] << 8);
  cut.PatchU32(table, 2); // only "" and "A" left
  log.Reset();
  EXPECT_FALSE(ParseBytes(file, cut.bytes));
  EXPECT_TRUE(log.Has("ParamFile/paramFile(4341) : FileStructure error") ||
              log.Has("ParamFile/paramFile(4317) : FileStructure error"))
    << log.Text();
  file.Clear();
}

TEST(ParamBin, UnknownTypesAreReportedAndSkipped)
{
  BinBuilder b;
  b.U32(0x50617200).U32(0).U32(8).U32(0);
  size_t trailer = 12;
  b.U8(0).C(4);                           // root: no base, 4 entries
  b.U8(9);                                // unknown entry type
  b.U8(1).U8(7).Z("odd").Z("text");      // unknown value type: read as a string
  b.U8(2).Z("arr").C(1).U8(8).Z("item"); // unknown item type: read as a string
  b.U8(1).U8(2).Z("access").U32(2);
  b.U32(static_cast<unsigned>(b.Size() + 4));
  b.PatchU32(trailer, static_cast<unsigned>(b.Size()));
  b.U32(0);
  ParamFile file;
  Log log;
  ASSERT_TRUE(ParseBytes(file, b.bytes)) << log.Text();
  EXPECT_TRUE(log.Has("ParamFile/paramFile(5520) : Uknown entry type"));
  EXPECT_TRUE(log.Has("Unknown value type 7"));
  EXPECT_TRUE(log.Has("Unknown array value type 8"));
  EXPECT_STREQ(file.FindEntry("odd")->GetValueRaw(), "text");
  EXPECT_STREQ(file.FindEntry("arr")->operator[](0).GetValueRaw(), "item");
  EXPECT_EQ(file.GetAccessMode(), 2);
  file.Clear();
}

TEST(ParamBin, NegativeAccessIsAssertedAndKept)
{
  BinBuilder b;
  b.U32(0x50617200).U32(0).U32(8).U32(0);
  b.U8(0).C(1).U8(1).U8(2).Z("access").U32(0xFFFFFFFE);
  b.U32(static_cast<unsigned>(b.Size() + 4));
  b.PatchU32(12, static_cast<unsigned>(b.Size()));
  b.U32(0);
  ParamFile file;
  Log log;
  ASSERT_TRUE(ParseBytes(file, b.bytes));
  EXPECT_TRUE(log.Has("ParamFile/paramFile(5529) : Assertion failed '_access>PADefault'"));
  EXPECT_EQ(file.GetAccessMode(), -2);
  file.Clear();
}

// Every prefix of a valid file that cuts into the tree ends in an error,
// never in a read outside it. The 4-byte evaluator trailer at the end is read
// and discarded: a file that lacks all or part of it loads the whole tree.
TEST(ParamBin, EveryTruncatedPrefixFails)
{
  NamedFile file;
  SmallTree(file);
  std::vector<std::vector<unsigned char>> wholes = {SaveBytes(file), OldFixture(2), OldFixture(4)};
  file.SetName(RStringB()); // a file read from bytes has no name
  const std::string want = Dump(file);
  const std::string wants[] = {want, FixtureDump(""), FixtureDump("")};
  Log log;
  for (size_t k = 0; k < wholes.size(); ++k)
  {
    const std::vector<unsigned char> &whole = wholes[k];
    ASSERT_GT(whole.size(), 4u);
    for (size_t n = 0; n < whole.size(); ++n)
    {
      ParamFile cut;
      bool loaded = ParseBytes(cut, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(n)));
      if (n < whole.size() - 4) EXPECT_FALSE(loaded) << k << " " << n;
      else
      {
        EXPECT_TRUE(loaded) << k << " " << n; // only the trailer is short
        EXPECT_EQ(Dump(cut), wants[k]) << k << " " << n;
      }
      cut.Clear();
    }
  }
  file.Clear();
}

// Positions that point back (here: a class body that is the root's own
// body again, and one at itself) must end in an error, not a loop.
TEST(ParamBin, CyclicOffsetsFail)
{
  auto make = [](unsigned position) {
    BinBuilder b;
    b.U32(0x50617200).U32(0).U32(8).U32(0);
    b.U8(0).C(1).U8(0).Z("Loop");
    if (position == 0) position = static_cast<unsigned>(b.Size()); // at its own record
    b.U32(position);
    b.U32(static_cast<unsigned>(b.Size() + 4));
    b.PatchU32(12, static_cast<unsigned>(b.Size()));
    b.U32(0);
    return b.bytes;
  };
  for (unsigned position : {16u, 0u, 4u, 0x7FFFFFFFu, 0xFFFFFFF0u})
  {
    SCOPED_TRACE(position);
    ParamFile file;
    Log log;
    EXPECT_FALSE(ParseBytes(file, make(position)));
    file.Clear();
  }
  // An end offset or trailer offset pointing back fails as well.
  NamedFile good;
  SmallTree(good);
  std::vector<unsigned char> bytes = SaveBytes(good);
  BinBuilder back;
  back.bytes = bytes;
  back.PatchU32(12, 4);
  ParamFile file;
  Log log;
  EXPECT_FALSE(ParseBytes(file, back.bytes));
  file.Clear();
  good.Clear();
}

// 100000 nested classes (version 4, bodies inline) or arrays fail with an
// error instead of exhausting the stack.
TEST(ParamBin, DeepNestingFailsCleanly)
{
  const int depth = 100000;
  BinBuilder classes;
  classes.U32(0x50617200).U32(0).U32(4);
  OldStrings str{4, {}};
  for (int i = 0; i < depth; ++i)
  {
    str.Ref(classes, "c");
    classes.Z("");
    classes.C(1).U8(0);
  }
  BinBuilder arrays;
  arrays.U32(0x50617200).U32(0).U32(8).U32(0);
  arrays.U8(0).C(1).U8(2).Z("a").C(1);
  for (int i = 0; i < depth; ++i) arrays.U8(3).C(1);
  for (const auto *bytes : {&classes.bytes, &arrays.bytes})
  {
    ParamFile file;
    Log log;
    EXPECT_FALSE(ParseBytes(file, *bytes));
    EXPECT_TRUE(log.Has("nested too deep")) << log.Text().substr(0, 500);
    file.Clear();
  }
  // Within the limit the same shapes read.
  NamedFile deep;
  ParamClass *cls = &deep;
  for (int i = 0; i < ParamMaxNesting - 1; ++i) cls = cls->AddClass("c");
  NamedFile back;
  ASSERT_TRUE(ParseBytes(back, SaveBytes(deep)));
  back.SetName(deep.GetName());
  EXPECT_EQ(Dump(back), Dump(deep));
  deep.Clear();
  back.Clear();
}

// A root of 140 entries read from a hand-made file: the first of two names
// that differ only in case stays, each class finds its base among the
// siblings before it (names without case) and not one after it, and the
// name index that the reading used does not stay.
TEST(ParamBin, LargeClassReadsLikeASmallOne)
{
  const int classes = 40, values = 100;
  BinBuilder b;
  b.U32(0x50617200).U32(0).U32(8);
  size_t trailerAt = b.Size();
  b.U32(0);
  b.Z("").C(classes + values + 2);
  std::vector<size_t> bodyAt;
  for (int i = 0; i < classes; ++i)
  {
    b.U8(0).Z("k" + std::to_string(i));
    bodyAt.push_back(b.Size());
    b.U32(0);
  }
  for (int i = 0; i < values; ++i) b.U8(1).U8(2).Z("e" + std::to_string(i)).U32(static_cast<unsigned>(i));
  b.U8(1).U8(2).Z("E50").U32(999);
  b.U8(0).Z("K3").U32(0); // its body is never read
  size_t rootEnd = b.Size();
  b.U32(0);
  for (int i = 0; i < classes; ++i)
  {
    b.PatchU32(bodyAt[i], static_cast<unsigned>(b.Size()));
    b.Z(i == 0 ? "k39" : "K" + std::to_string(i - 1));
    b.C(1).U8(1).U8(2).Z("own").U32(static_cast<unsigned>(i));
    b.U32(static_cast<unsigned>(b.Size() + 4));
  }
  b.PatchU32(rootEnd, static_cast<unsigned>(b.Size()));
  b.PatchU32(trailerAt, static_cast<unsigned>(b.Size()));
  b.U32(0);

  ParamFile file;
  Log log;
  ASSERT_TRUE(ParseBytes(file, b.bytes)) << log.Text();
  EXPECT_TRUE(log.Has("Cannot find base k39 for /k0/\n")) << log.Text();
  EXPECT_TRUE(log.Has("Config: 'e50' already defined in ''.\n")) << log.Text();
  EXPECT_TRUE(log.Has("Config: 'k3' already defined in ''.\n")) << log.Text();
  ASSERT_EQ(file.EntryCountRaw(), classes + values);
  EXPECT_FALSE(file.HasIndex());
  for (int i = 0; i < classes; ++i)
  {
    ParamClass *k = file.EntryAt(i)->GetLoadedClassInterface();
    ASSERT_NE(k, nullptr) << i;
    EXPECT_EQ(k->GetBaseClass(), i == 0 ? nullptr : file.EntryAt(i - 1)) << i;
    EXPECT_EQ(k->FindEntry("own")->GetInt(), i);
  }
  EXPECT_EQ(file.FindIndex("E50"), classes + 50);
  EXPECT_EQ(file.FindEntry("e50")->GetInt(), 50);
  EXPECT_EQ(file.FindIndex("K39"), 39);
  file.Clear();
}

/*
 * Reads and writes single members through a ParamArchive and checks the result code, the value
 * left in the member, the error context and the log. A test fills an ArchiveFile with entries and
 * hands LoadWith a lambda, which runs on a load archive built over the file's root for that one
 * call. The codes met here are 0 for success, 3 for an entry whose content does not fit the
 * member, and 10 for a missing entry. The error context and the pass-2 counter are static and
 * outlive a test, so the tests that check them reset them first.
 */
#include "fakeObject.h"
#include "engine/ParamFile/paramValue.h"

namespace
{
// Loads one member from a file through a pass-1 archive.
template <class F>
int LoadWith(ArchiveFile &file, F call, int pass = 1)
{
  // Root() allocates a new entry and the archive deletes it, so every call builds its own. The
  // archive ends when LoadWith returns, while the caller's file still exists.
  ParamArchiveLoadEntry ar(file.Root(), nullptr);
  ar.SetPass(pass);
  return call(ar);
}
} // namespace

TEST(ArchiveValues, MissingKeyWithoutDefaultIsNotFoundWithContext)
{
  ArchiveFile file;
  ParamArchive::ClearErrorContext();
  // The start value 3 differs from the default 8, so the test can tell a member left alone from
  // one that took the default.
  int v = 3;
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("absent", v, 0); }), 10);
  EXPECT_EQ(v, 3);
  EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), file.GetContext("absent").Data());
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("absent", v, 0, 8); }), 0);
  EXPECT_EQ(v, 8);
  // The failed call above had set the context and nothing here clears it by hand, so a load that
  // falls back to its default must not leave an old context standing.
  EXPECT_TRUE(ParamArchive::GetErrorContext().IsEmpty());
}

TEST(ArchiveValues, ConversionsOfStoredValues)
{
  ArchiveFile file;
  file.Add("f", 2.5f);
  file.Add("b", 7);
  file.Add("z", 0);
  int i = 0;
  bool b = false, z = true;
  float f = 0;
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("f", i, 0); }), 0);
  EXPECT_EQ(i, file.FindEntry("f")->GetInt()); // the entry's own int conversion
  // Both calls share one archive. With the codes 0, 3 and 10 the sum is 0 only if both succeed.
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("b", b, 0) + ar.Serialize("z", z, 0); }), 0);
  EXPECT_TRUE(b);
  EXPECT_FALSE(z);
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("b", f, 0); }), 0);
  EXPECT_EQ(f, 7.0f);
}

// Int, bool and float members read only entries that hold a number: any
// other entry fails with the structure code and sets the error context; the
// plain form leaves the member as it was, the form with a default takes it.
TEST(ArchiveValues, NumbersAreReadOnlyFromNumbers)
{
  // Each case adds one entry "v" and gives the code that all five calls below must return. The
  // lambdas capture nothing, which is what lets them convert to the plain function pointer.
  // Numeric text counts as a number, so "0x10" reads as 16, while "12 px" fails as a whole instead
  // of reading as 12. An expression fails even when its text is just 12.
  struct Case
  {
    const char *what;
    void (*add)(ParamFile &file);
    int result;
    int number; // what "v" reads as when it is a number
    float real;
  } cases[] = {
    {"int", [](ParamFile &f) { f.Add("v", 12); }, 0, 12, 12.0f},
    {"float", [](ParamFile &f) { f.Add("v", 2.5f); }, 0, 2, 2.5f}, // the int is rounded half to even
    {"decimal text", [](ParamFile &f) { f.Add("v", "40"); }, 0, 40, 40.0f},
    {"hexadecimal text", [](ParamFile &f) { f.Add("v", "0x10"); }, 0, 16, 16.0f},
    {"word", [](ParamFile &f) { f.Add("v", "abc"); }, 3, 0, 0},
    {"empty text", [](ParamFile &f) { f.Add("v", ""); }, 3, 0, 0},
    {"number and word", [](ParamFile &f) { f.Add("v", "12 px"); }, 3, 0, 0},
    {"expression", [](ParamFile &f) { f.AddEntry(new ParamValueExpression(RStringB("v"), RString("12")), true); }, 3, 0, 0},
    {"array", [](ParamFile &f) { f.AddArray("v")->AddValue(12); }, 3, 0, 0},
    {"class", [](ParamFile &f) { f.AddClass("v"); }, 3, 0, 0},
  };
  for (const Case &c : cases)
  {
    ArchiveFile file;
    c.add(file);
    // No case reads as 7 or 5, so the final value tells what happened: 7 means untouched, 5 means
    // the default, anything else was read. For "abc" the call returns 3, i stays 7 and withDefault
    // becomes 5. The caller therefore gets a usable value and a failure code together.
    int i = 7, withDefault = 7;
    bool b = false, bWithDefault = false;
    float f = 7.0f;
    ArchiveLog log;
    ParamArchive::ClearErrorContext();
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", i, 0); }), c.result) << c.what;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", withDefault, 0, 5); }), c.result)
      << c.what;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", b, 0); }), c.result) << c.what;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", bWithDefault, 0, true); }), c.result)
      << c.what;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", f, 0); }), c.result) << c.what;
    if (c.result == 0)
    {
      // The good numbers are all nonzero, so the bool members must read as true in each of these
      // cases.
      EXPECT_EQ(i, c.number) << c.what;
      EXPECT_EQ(withDefault, c.number) << c.what;
      EXPECT_TRUE(b && bWithDefault) << c.what;
      EXPECT_EQ(f, c.real) << c.what;
      EXPECT_TRUE(ParamArchive::GetErrorContext().IsEmpty()) << c.what;
    }
    else
    {
      EXPECT_EQ(i, 7) << c.what;
      EXPECT_EQ(withDefault, 5) << c.what;
      EXPECT_FALSE(b) << c.what;
      EXPECT_TRUE(bWithDefault) << c.what;
      EXPECT_EQ(f, 7.0f) << c.what;
      // Five calls have failed by now on the same entry, and the context names that entry, not the
      // member variable or the call.
      EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), file.GetContext("v").Data()) << c.what;
    }
    EXPECT_TRUE(log.lines.empty()) << c.what << "\n" << log.Text(); // the archive itself logs nothing
  }
}

// A switch also reads the words true and false, letters in any case; the
// other members do not.
TEST(ArchiveValues, SwitchesAlsoReadTrueAndFalse)
{
  // For the words that fail, value holds the default passed below, true. With "yes" both members
  // start as false: b stays false with code 3, and withDefault becomes true with the same code.
  // With "FALSE" both start as true and end as false, which shows that a readable word wins over
  // the default.
  struct Word
  {
    const char *text;
    int result;
    bool value;
  } words[] = {{"true", 0, true}, {"FALSE", 0, false}, {"True", 0, true}, {"yes", 3, true}, {"truely", 3, true}};
  for (const Word &w : words)
  {
    ArchiveFile file;
    file.Add("v", w.text);
    bool b = !w.value;
    bool withDefault = !w.value;
    int i = 7;
    ArchiveLog log;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", b, 0); }), w.result) << w.text;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", withDefault, 0, true); }), w.result)
      << w.text;
    // An int member rejects even "true" and "FALSE", so the result is 3 for every word in the
    // table.
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("v", i, 0); }), 3) << w.text;
    EXPECT_EQ(b, w.result == 0 ? w.value : !w.value) << w.text; // read, or unchanged
    EXPECT_EQ(withDefault, w.value) << w.text; // the word, or the default true
    EXPECT_EQ(i, 7) << w.text;
    EXPECT_TRUE(log.lines.empty()) << w.text << "\n" << log.Text();
  }
}

TEST(ArchiveEnums, NamesCompareWithoutCaseAndUnknownNamesFail)
{
  // On failure value is the start value Green, for both forms. Enums differ here from numbers: an
  // unknown name does not make the member take its default, which would be Red. "Blue " fails
  // because names are not trimmed before they are compared.
  struct Case
  {
    const char *text;
    int result;
    FakeColor value;
  } cases[] = {
    {"Blue", 0, FakeBlue}, {"bLUE", 0, FakeBlue}, {"red", 0, FakeRed},
    {"Purple", 3, FakeGreen}, {"", 3, FakeGreen}, {"Blue ", 3, FakeGreen},
  };
  for (const Case &c : cases)
  {
    ArchiveFile file;
    file.Add("color", c.text);
    FakeColor plain = FakeGreen, withDefault = FakeGreen;
    ParamArchive::ClearErrorContext();
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.SerializeEnum("color", plain, 0); }), c.result) << c.text;
    EXPECT_EQ(plain, c.value) << c.text;
    EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.SerializeEnum("color", withDefault, 0, FakeRed); }),
              c.result)
      << c.text;
    EXPECT_EQ(withDefault, c.value) << c.text;
    if (c.result)
    {
      EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), file.GetContext("color").Data());
    }
  }
  // A missing key: the plain form is not found, the form with a default takes it.
  ArchiveFile empty;
  // Blue is not the default used below, so an untouched member and one that took Red can be told
  // apart.
  FakeColor c = FakeBlue;
  EXPECT_EQ(LoadWith(empty, [&](ParamArchive &ar) { return ar.SerializeEnum("color", c, 0); }), 10);
  EXPECT_EQ(c, FakeBlue);
  EXPECT_EQ(LoadWith(empty, [&](ParamArchive &ar) { return ar.SerializeEnum("color", c, 0, FakeRed); }), 0);
  EXPECT_EQ(c, FakeRed);
}

TEST(ArchiveEnums, SavingAnUndefinedValueWritesErrorAndFailsToLoad)
{
  ArchiveFile file;
  ArchiveLog log;
  {
    ParamArchiveSaveEntry ar(file.Root(), 0, nullptr);
    // 17 belongs to no FakeColor. It also differs from the default Green, so the entry is not left
    // out as a default would be.
    FakeColor bad = static_cast<FakeColor>(17);
    // Saving reports success all the same. Only the log line and the stored text show that the
    // value was bad.
    EXPECT_EQ(ar.SerializeEnum("color", bad, 0, FakeGreen), 0);
  }
  EXPECT_TRUE(log.Has("Saving undefined enum value 17 / 3, context " + std::string(file.GetContext("color").Data())))
    << log.Text();
  EXPECT_STREQ(file.FindEntry("color")->GetValue().Data(), "ERROR");
  FakeColor back = FakeGreen;
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.SerializeEnum("color", back, 0, FakeRed); }), 3);
  // The stored text names no color, so the load ends like any unknown name: code 3, and the member
  // keeps Green instead of taking the default Red.
  EXPECT_EQ(back, FakeGreen);
}

TEST(ArchiveVersions, GatesSkipOrTakeDefaults)
{
  ArchiveFile file;
  // The root's "version" becomes the archive's version. The third argument of each Serialize call
  // is the lowest version that has the member, so 2 is above this file's 1 and the stored values
  // must not be read: "newer" gives 7, not the 50 in the file.
  file.Add("version", 1);
  file.Add("newer", 50);
  file.Add("plain", 50);
  ParamClass *parts = file.AddClass("parts");
  parts->AddClass("A")->Add("id", 1);
  FakeObject o;
  o.newer = 1;
  int plain = 1;
  // Two items against one class in the file: a read that ignored the gate would change the size.
  o.parts.Resize(2);
  ParamArchiveLoadEntry ar(file.Root(), nullptr);
  EXPECT_EQ(ar.GetArVersion(), 1);
  EXPECT_EQ(ar.Serialize("newer", o.newer, 2, 7), 0);
  EXPECT_EQ(o.newer, 7); // below the version: the default
  EXPECT_EQ(ar.Serialize("plain", plain, 2), 0);
  EXPECT_EQ(plain, 1); // below the version: untouched
  EXPECT_EQ(ar.Serialize("parts", o.parts, 2), 0);
  EXPECT_EQ(o.parts.Size(), 2); // below the version: untouched

  // A plainly built archive has version -1 and skips every call.
  ParamArchive none;
  // Since -1 is below 0, even members gated at version 0 are skipped, and the calls return 0
  // without touching an entry.
  EXPECT_EQ(none.GetArVersion(), -1);
  EXPECT_EQ(none.Serialize("x", plain, 0), 0);
  EXPECT_EQ(none.Serialize("x", o.part, 0), 0);
  // A root without "version" gives version 0.
  ArchiveFile bare;
  ParamArchiveLoadEntry bareAr(bare.Root(), nullptr);
  EXPECT_EQ(bareAr.GetArVersion(), 0);
}

TEST(ArchivePasses, PassTwoWalksObjectsAndReadsNoValues)
{
  ArchiveFile file;
  FakeObject saved;
  saved.count = 4;
  saved.parts.Resize(2);
  saved.shape = new FakeShape;
  saved.shape->kind = "square";
  SaveObject(file, saved);

  FakeObject o;
  // The file holds count 4 and no limit, because 4096 is the default. Values of 9 and 3 after the
  // load show that pass 2 neither reads stored values nor applies defaults.
  o.count = 9;
  o.limit = 3;
  o.parts.Resize(3); // pass 2 never resizes
  // The raw pointer is kept only to compare identity later; the Ref assigned on the next line
  // holds the object.
  FakeShape *shape = new FakeShape;
  o.shape = shape;
  // The counter is shared by all tests and by every FakePart and FakeShape, so it has to be zeroed
  // right before the load that is measured.
  Pass2Visits() = 0;
  ASSERT_EQ(LoadObject(file, o, 2), 0);
  EXPECT_EQ(o.count, 9);
  EXPECT_EQ(o.limit, 3);
  EXPECT_EQ(o.parts.Size(), 3);
  EXPECT_EQ(o.shape.GetRef(), shape); // not recreated
  EXPECT_TRUE(o.shape->kind.IsEmpty());
  // part, two of the three parts (there is no Item2), the shape.
  EXPECT_EQ(Pass2Visits(), 4);
}

TEST(ArchivePasses, PassTwoWithoutItemsStopsAtTheLastEntry)
{
  ArchiveFile file;
  ParamClass *parts = file.AddClass("parts");
  // Without "items" the entries are taken by position whatever their names, so "first" serves as
  // item 0. The other four of the five list items have no entry and are not visited.
  parts->AddClass("first")->Add("id", 1);
  AutoArray<FakePart> list;
  list.Resize(5);
  Pass2Visits() = 0;
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("parts", list, 0); }, 2), 0);
  EXPECT_EQ(list.Size(), 5);
  EXPECT_EQ(Pass2Visits(), 1);
  // Pass 2 with a missing class: an error unless the array is empty.
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("other", list, 0); }, 2), 10);
  // With no objects there is nothing a second pass could have missed, so the same missing class
  // that gave 10 for five items is accepted.
  AutoArray<FakePart> none;
  EXPECT_EQ(LoadWith(file, [&](ParamArchive &ar) { return ar.Serialize("other", none, 0); }, 2), 0);
}

TEST(ArchiveErrors, GetEntryCountWhenSavingIsAFailure)
{
  ArchiveFile file;
  ArchiveLog log;
  ParamArchiveSaveEntry ar(file.Root(), 0, nullptr);
  // The return value is a count and has no room for an error code, so 0 comes back and the log
  // line is the only sign of the wrong use.
  EXPECT_EQ(ar.GetEntryCount(), 0);
  EXPECT_TRUE(log.Has("ParamArchive/paramArchive(59) : No entry count available when saving")) << log.Text();
  ParamArchive::ReportStatementError("x.Serialize(\"y\")");
  EXPECT_TRUE(log.Has("Error in statement: x.Serialize(\"y\")"));
}

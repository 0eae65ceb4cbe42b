/*
 * Saves whole FakeObjects into a parameter tree, looks at the entries written and loads them into
 * a second object. MakeFull supplies an object with values unlike a fresh one, and Member finds an
 * entry by name or gives null. The tests cover a full object, one whose optional members all equal
 * their defaults, and a ClassEntry base object that stores nothing. Saving and loading run the
 * same FakeObject::Serialize, so the kind of archive decides the direction.
 */
#include "fakeObject.h"

namespace
{
// Each member is given a value that a new FakeObject does not have, so a member that is not loaded
// shows up as a mismatch. A member added to FakeObject needs such a value here too.
FakeObject MakeFull()
{
  FakeObject o;
  o.flag = true;
  o.count = -12;
  o.scale = 0.75f;
  o.title = "Title";
  o.limit = 512;
  o.enabled = false;
  o.mode = "manual";
  o.color = FakeBlue;
  o.tint = FakeGreen;
  o.part.id = 5;
  o.part.label = "inner";
  for (int i = 0; i < 3; ++i)
  {
    FakePart p;
    p.id = 10 + i;
    // Item 1 gets the label that FakePart passes as default, so one item in the middle is saved
    // without its "label" entry.
    p.label = i == 1 ? "none" : "custom";
    o.parts.Add(std::move(p));
  }
  o.tags.Add(RStringB("a"));
  o.tags.Add(RStringB("bb"));
  o.shape = new FakeShape;
  o.shape->kind = "circle";
  o.shape->size = 2.5f;
  for (const char *kind : {"square", "circle"})
  {
    Ref<FakeShape> s(new FakeShape);
    // Only "circle" and "square" will do: FakeShape::CreateObject returns null for any other kind
    // when the file is loaded.
    s->kind = kind;
    s->size = 1.0f;
    o.shapes.Add(s);
  }
  o.newer = 99;
  return o;
}

ParamEntry *Member(ParamEntry *cls, const char *name)
{
  // The handle ends with this function, so the result does not keep the entry alive. Use it only
  // while the file's tree still holds the entry. cls itself must not be null.
  ParamEntryHandle h = cls->FindEntry(name);
  return h.GetEntry();
}
} // namespace

TEST(ArchiveRoundTrip, EveryMemberKindSavesAndLoadsBack)
{
  ArchiveFile file;
  FakeObject saved = MakeFull();
  // The default version 2 is needed for "newer", which is gated at 2. An ASSERT that fails inside
  // SaveObject leaves only that helper, and the test body goes on.
  SaveObject(file, saved);

  // What the tree holds: bool as int, enums by name, items and Item%d.
  EXPECT_EQ(Member(&file, "version")->GetInt(), 2);
  EXPECT_TRUE(Member(&file, "flag")->IsIntValue());
  EXPECT_EQ(Member(&file, "flag")->GetInt(), 1);
  EXPECT_EQ(Member(&file, "enabled")->GetInt(), 0);
  EXPECT_STREQ(Member(&file, "color")->GetValue().Data(), "Blue");
  EXPECT_STREQ(Member(&file, "tint")->GetValue().Data(), "Green");
  ParamEntry *parts = Member(&file, "parts");
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(Member(parts, "items")->GetInt(), 3);
  // Three items are named Item0 to Item2, so this is the last one.
  ASSERT_NE(Member(parts, "Item2"), nullptr);
  EXPECT_EQ(Member(Member(parts, "Item1"), "label"), nullptr); // equal to its default
  EXPECT_EQ(Member(&file, "tags")->GetSize(), 2);
  EXPECT_EQ(Member(Member(&file, "shapes"), "items")->GetInt(), 2);

  FakeObject loaded;
  ArchiveLog log;
  ASSERT_EQ(LoadObject(file, loaded), 0);
  EXPECT_TRUE(log.lines.empty()) << log.Text();
  EXPECT_TRUE(loaded.flag);
  EXPECT_EQ(loaded.count, -12);
  EXPECT_EQ(loaded.scale, 0.75f);
  EXPECT_STREQ(loaded.title.Data(), "Title");
  EXPECT_EQ(loaded.limit, 512);
  EXPECT_FALSE(loaded.enabled);
  EXPECT_STREQ(loaded.mode.Data(), "manual");
  EXPECT_EQ(loaded.color, FakeBlue);
  EXPECT_EQ(loaded.tint, FakeGreen);
  EXPECT_EQ(loaded.part.id, 5);
  EXPECT_STREQ(loaded.part.label.Data(), "inner");
  ASSERT_EQ(loaded.parts.Size(), 3);
  EXPECT_EQ(loaded.parts.MaxSize(), 3);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(loaded.parts[i].id, 10 + i);
    // For item 1 the file has no label; "none" comes back from the default in FakePart::Serialize.
    EXPECT_STREQ(loaded.parts[i].label.Data(), saved.parts[i].label.Data());
  }
  ASSERT_EQ(loaded.tags.Size(), 2);
  EXPECT_STREQ(loaded.tags[1].Data(), "bb");
  ASSERT_TRUE(loaded.shape.NotNull());
  EXPECT_STREQ(loaded.shape->kind.Data(), "circle");
  EXPECT_EQ(loaded.shape->size, 2.5f);
  ASSERT_EQ(loaded.shapes.Size(), 2);
  EXPECT_STREQ(loaded.shapes[0]->kind.Data(), "square");
  EXPECT_STREQ(loaded.shapes[1]->kind.Data(), "circle");
  EXPECT_EQ(loaded.newer, 99);
}

TEST(ArchiveRoundTrip, DefaultsAreOmittedAndComeBack)
{
  ArchiveFile file;
  FakeObject saved;
  // Members without a default are written even when they are zero or false. Otherwise the load
  // below would stop at "flag" with code 10.
  saved.title = "t";
  saved.limit = 4096;
  saved.enabled = true;
  saved.mode = "auto";
  saved.color = FakeGreen;
  SaveObject(file, saved);
  for (const char *name : {"limit", "enabled", "mode", "color", "newer", "parts", "tags", "shape"})
    EXPECT_EQ(Member(&file, name), nullptr) << name;
  // The string default compares with case: "Auto" is not "auto".
  ArchiveFile file2;
  saved.mode = "Auto";
  SaveObject(file2, saved);
  EXPECT_NE(Member(&file2, "mode"), nullptr);

  FakeObject loaded;
  // The target starts with values other than the defaults, so the checks show that loading really
  // assigns them and does not just leave a fresh object alone.
  loaded.limit = 1;
  loaded.enabled = false;
  loaded.mode = "x";
  loaded.color = FakeRed;
  loaded.newer = 0;
  loaded.parts.Resize(4);
  loaded.shape = new FakeShape;
  ASSERT_EQ(LoadObject(file, loaded), 0);
  EXPECT_EQ(loaded.limit, 4096);
  EXPECT_TRUE(loaded.enabled);
  EXPECT_STREQ(loaded.mode.Data(), "auto");
  EXPECT_EQ(loaded.color, FakeGreen);
  EXPECT_EQ(loaded.newer, 7);
  EXPECT_EQ(loaded.parts.Size(), 0); // a missing array class empties the array
  EXPECT_TRUE(loaded.shape.IsNull()); // a missing reference class releases it
  EXPECT_TRUE(ParamArchive::GetErrorContext().IsEmpty());
}

TEST(ArchiveRoundTrip, OverAnEmptyDatabase)
{
  ArchiveLog log;
  FakeObject o;
  ParamArchiveLoadEntry load(new ClassEntry, nullptr);
  EXPECT_EQ(load.GetArVersion(), 0);
  // The first failing ARCHIVE_CALL ends Serialize with its code. The logged text is the statement
  // as spelled in FakeObject::Serialize, so editing that line, even its spacing, changes what is
  // expected here.
  EXPECT_EQ(o.Serialize(load), 10); // "flag" is not found
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"flag\",flag,0)"));

  FakeObject full = MakeFull();
  ParamArchiveSaveEntry save(new ClassEntry, 2, nullptr);
  EXPECT_EQ(full.Serialize(save), 0); // every write is accepted without effect
}

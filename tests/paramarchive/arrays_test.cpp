/*
 * Loads and saves arrays and references through the param archive and checks return codes,
 * resulting objects, the log and the error context. A class tree is built by hand or written by a
 * save archive, then an archive opened on its root serializes entries by name. An array class
 * gives its element count in items and holds the elements in classes Item0, Item1 and so on. Code
 * 0 is success; an array of plain objects carries on after a failed element, an array of
 * references stops there.
 */
#include "fakeObject.h"

namespace
{
int LoadParts(ArchiveFile &file, AutoArray<FakePart> &parts)
{
  ParamArchiveLoadEntry ar(file.Root(), nullptr);
  return ar.Serialize("parts", parts, 0);
}

ParamClass *AddPart(ParamClass *parts, const char *name, int id)
{
  ParamClass *p = parts->AddClass(name);
  p->Add("id", id);
  return p;
}
} // namespace

TEST(ArchiveObjectArrays, ItemsNameTheClasses)
{
  ArchiveFile file;
  ParamClass *parts = file.AddClass("parts");
  // Item1 comes first in the file, yet the elements are found by name and land at their numbers;
  // Other is not read, as items is 2.
  AddPart(parts, "Item1", 11);
  AddPart(parts, "Item0", 10);
  AddPart(parts, "Other", 99);
  parts->Add("items", 2);
  AutoArray<FakePart> list;
  ASSERT_EQ(LoadParts(file, list), 0);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list.MaxSize(), 2);
  EXPECT_EQ(list[0].id, 10);
  EXPECT_EQ(list[1].id, 11);
}

TEST(ArchiveObjectArrays, WithoutItemsTheEntriesAreTakenInOrder)
{
  ArchiveFile file;
  ParamClass *parts = file.AddClass("parts");
  // Without an items entry the class names carry no meaning, so zeta comes first because it was
  // added first.
  AddPart(parts, "zeta", 1);
  AddPart(parts, "alpha", 2);
  AddPart(parts, "mid", 3);
  AutoArray<FakePart> list;
  ASSERT_EQ(LoadParts(file, list), 0);
  ASSERT_EQ(list.Size(), 3);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[1].id, 2);
  EXPECT_EQ(list[2].id, 3);
  EXPECT_TRUE(ParamArchive::GetErrorContext().IsEmpty());
}

TEST(ArchiveObjectArrays, MissingItemClassesStayDefaultAndFailuresGoOn)
{
  ArchiveFile file;
  ParamClass *parts = file.AddClass("parts");
  // The count 3 asks for Item0 to Item2, so Item3 is not loaded although it exists.
  parts->Add("items", 3);
  AddPart(parts, "Item0", 10);
  parts->AddClass("Item1")->Add("label", "no id"); // fails at "id"
  AddPart(parts, "Item3", 13);
  ArchiveLog log;
  AutoArray<FakePart> list;
  ASSERT_EQ(LoadParts(file, list), 0);
  ASSERT_EQ(list.Size(), 3);
  EXPECT_EQ(list[0].id, 10);
  EXPECT_EQ(list[1].id, 0);
  EXPECT_EQ(list[2].id, 0); // Item2 is not there: constructor values
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"id\",id,0)"));
  EXPECT_TRUE(log.Has("Error in statement: valueI.Serialize(arItem)"));
  // Both lines come from Item1: the failing id, then the array loop that called it.
  EXPECT_EQ(log.lines.size(), 2u) << log.Text(); // the missing Item2 logs nothing
  EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), parts->GetContext("Item2").Data());
}

TEST(ArchiveObjectArrays, ItemCountIsOutsideInput)
{
  struct Case
  {
    // The class holds three entries, items itself and two classes, so a huge count is cut to 3 and
    // not allocated.
    int items;
    int result;
    int size;
  } cases[] = {
    {2, 0, 2},
    {3, 0, 3},         // one more than the classes: a default item
    {1000000000, 0, 3}, // never more than the entries of the class
    {-1, 3, 5},        // an error; the array is left as it was
    {-2147483647 - 1, 3, 5},
  };
  for (const Case &c : cases)
  {
    ArchiveFile file;
    ParamClass *parts = file.AddClass("parts");
    parts->Add("items", c.items);
    AddPart(parts, "Item0", 1);
    AddPart(parts, "Item1", 2);
    AutoArray<FakePart> list;
    // Five elements beforehand show whether a failed load leaves the array untouched.
    list.Resize(5);
    ArchiveLog log;
    EXPECT_EQ(LoadParts(file, list), c.result) << c.items;
    EXPECT_EQ(list.Size(), c.size) << c.items;
    if (!c.result)
    {
      EXPECT_EQ(list.MaxSize(), c.size) << c.items;
    }
    if (c.result)
    {
      EXPECT_TRUE(log.Has("Error in statement: arCls.Serialize(\"items\", n, minVersion)"));
      EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), parts->GetContext("items").Data());
    }
  }
}

TEST(ArchiveValueArrays, SaveAndLoad)
{
  ArchiveFile file;
  AutoArray<RStringB> tags;
  tags.Add(RStringB("x"));
  tags.Add(RStringB("y"));
  tags.Add(RStringB("z"));
  {
    ParamArchiveSaveEntry ar(file.Root(), 0, nullptr);
    EXPECT_EQ(ar.SerializeArray("tags", tags, 0), 0);
    AutoArray<RStringB> none;
    // An empty array succeeds without writing an entry.
    EXPECT_EQ(ar.SerializeArray("none", none, 0), 0);
  }
  EXPECT_FALSE(file.FindEntry("none"));
  ASSERT_TRUE(file.FindEntry("tags"));
  EXPECT_TRUE(file.FindEntry("tags")->IsArray());
  AutoArray<RStringB> back, missing;
  // The old element shows that loading an absent entry empties the array and still succeeds.
  missing.Add(RStringB("old"));
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.SerializeArray("tags", back, 0), 0);
    EXPECT_EQ(ar.SerializeArray("missing", missing, 0), 0);
  }
  ASSERT_EQ(back.Size(), 3);
  EXPECT_EQ(back.MaxSize(), 3);
  EXPECT_STREQ(back[2].Data(), "z");
  EXPECT_EQ(missing.Size(), 0);
}

TEST(ArchiveReferences, CreationFunctionDecidesTheObject)
{
  ArchiveFile file;
  file.AddClass("known")->Add("kind", "square");
  file.FindEntry("known")->Add("size", 3.0f);
  file.AddClass("unknown")->Add("kind", "blob");
  file.AddClass("broken")->Add("kind", "circle"); // no "size"
  // unknown and missing start with an object, so that a null afterwards proves the load cleared
  // them.
  Ref<FakeShape> known, unknown(new FakeShape), broken, missing(new FakeShape);
  ArchiveLog log;
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.Serialize("known", known, 0), 0);
    EXPECT_EQ(ar.Serialize("unknown", unknown, 0), 0);
    EXPECT_EQ(ar.Serialize("broken", broken, 0), 10);
    EXPECT_EQ(ar.Serialize("missing", missing, 0), 0);
  }
  ASSERT_TRUE(known.NotNull());
  EXPECT_EQ(known->size, 3.0f);
  EXPECT_TRUE(unknown.IsNull());
  EXPECT_TRUE(missing.IsNull());
  EXPECT_TRUE(log.Has("Error in statement: value->Serialize(arRef)"));
}

TEST(ArchiveReferences, ArrayNeedsItemsAndStopsAtTheFirstFailure)
{
  ArchiveFile file;
  ParamClass *shapes = file.AddClass("shapes");
  shapes->AddClass("Item0")->Add("kind", "circle");
  AutoArray<Ref<FakeShape>> list;
  ArchiveLog log;
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    // Unlike arrays of plain objects, an array of references does not fall back to the order of
    // entries when items is absent; it fails.
    EXPECT_EQ(ar.Serialize("shapes", list, 0), 10);
  }
  EXPECT_TRUE(log.Has("Error in statement: arCls.Serialize(\"items\", n, minVersion)"));
  shapes->Add("items", 2);
  shapes->FindEntry("Item0")->Add("size", 1.0f);
  shapes->AddClass("Item1")->Add("kind", "square"); // no "size"
  log.lines.clear();
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.Serialize("shapes", list, 0), 10);
  }
  EXPECT_TRUE(log.Has("Error in statement: arCls.Serialize(buffer, value[i], minVersion)"));
  // The array was sized before the failure at Item1, so it keeps both slots, with Item0 loaded in
  // the first.
  ASSERT_EQ(list.Size(), 2);
  EXPECT_TRUE(list[0].NotNull());
}

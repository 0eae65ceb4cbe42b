// Arrays of objects in classes large enough to be searched through a name
// index while the array is read: the items, log lines and error contexts are
// those of a class searched entry by entry, and no index is left behind.
#include <algorithm>
#include <string>
#include <vector>
#include "fakeObject.h"
#include "engine/QStream/qstream.h"

namespace
{
constexpr int Count = 60; // well above the size from which a class is indexed

// One item class; id < 0 writes a class without "id", which fails to load.
struct ItemText
{
  std::string name;
  int id;
};

std::vector<ItemText> ItemsInOrder()
{
  std::vector<ItemText> items;
  for (int i = 0; i < Count; ++i) items.push_back({"Item" + std::to_string(i), 1000 + i});
  return items;
}

// "class parts { <before> <items> <after> };" parsed into the file, which
// then has no name: context paths begin with "/".
void ParseParts(ArchiveFile &file, const std::string &before, const std::vector<ItemText> &items,
                const std::string &after = "")
{
  std::string text = "class parts {" + before;
  for (const ItemText &item : items)
    text += " class " + item.name + " {" + (item.id >= 0 ? " id = " + std::to_string(item.id) + ";" : "") + " };";
  text += after + " };";
  QIStrStream in(text.data(), static_cast<int>(text.size()));
  file.Parse(in);
}

ParamClass *Parts(ArchiveFile &file) { return file.FindEntry("parts").GetEntry()->GetLoadedClassInterface(); }
} // namespace

TEST(ArchiveLargeObjectArrays, ItemsAreFoundByNameWhateverTheirPlace)
{
  std::vector<ItemText> reversed = ItemsInOrder();
  std::reverse(reversed.begin(), reversed.end());
  std::vector<ItemText> duplicated = ItemsInOrder();
  duplicated[9].name = "ITEM9";            // names compare ignoring case
  duplicated.push_back({"Item5", 5555});   // a second definition is dropped by the parser
  duplicated.push_back({"item7", 7777});
  std::vector<ItemText> gaps = ItemsInOrder();
  gaps[20].id = -1;                        // fails at "id"
  gaps.erase(gaps.begin() + Count - 1);    // Item59: the last error wins
  gaps.erase(gaps.begin() + 10);           // Item10

  const std::string failed = "Error in statement: ar.Serialize(\"id\",id,0)\n"
                             "Error in statement: valueI.Serialize(arItem)\n";
  struct Case
  {
    const char *label;
    std::string before, after;
    std::vector<ItemText> items;
    int size;
    std::vector<int> defaulted; // items left as constructed
    std::string log, context;
  } cases[] = {
    {"in order", " items = 60;", "", ItemsInOrder(), Count, {}, "", ""},
    {"items last", "", " items = 60;", ItemsInOrder(), Count, {}, "", ""},
    {"reversed", " items = 60;", "", reversed, Count, {}, "", ""},
    {"duplicated names", " items = 60;", "", duplicated, Count, {}, "", ""},
    // Two values keep the entries at 61, so that the count is not cut.
    {"missing and failing", " items = 60;", " note = 1; spare = 2;", gaps, Count, {10, 20, 59}, failed,
     "/parts.Item59"},
    // 61 entries: the count stops there, and Item60 is missing.
    {"more items than classes", " items = 1000;", "", ItemsInOrder(), Count + 1, {Count}, "", "/parts.Item60"},
    {"fewer items than classes", " items = 7;", "", ItemsInOrder(), 7, {}, "", ""},
  };
  for (const Case &c : cases)
  {
    ArchiveFile file;
    ParseParts(file, c.before, c.items, c.after);
    ParamArchive::ClearErrorContext();
    ArchiveLog log;
    AutoArray<FakePart> list;
    {
      ParamArchiveLoadEntry ar(file.Root(), nullptr);
      EXPECT_EQ(ar.Serialize("parts", list, 0), 0) << c.label;
    }
    ASSERT_EQ(list.Size(), c.size) << c.label;
    EXPECT_EQ(list.MaxSize(), c.size) << c.label;
    for (int i = 0; i < c.size; ++i)
    {
      bool defaulted = std::find(c.defaulted.begin(), c.defaulted.end(), i) != c.defaulted.end();
      EXPECT_EQ(list[i].id, defaulted ? 0 : 1000 + i) << c.label << " item " << i;
    }
    EXPECT_EQ(log.Text(), c.log) << c.label;
    EXPECT_STREQ(ParamArchive::GetErrorContext().Data(), c.context.c_str()) << c.label;
    EXPECT_FALSE(Parts(file)->HasIndex()) << c.label;
  }
}

TEST(ArchiveLargeObjectArrays, SaveWritesItemsInOrderAndLoadsBack)
{
  AutoArray<FakePart> saved;
  for (int i = 0; i < Count; ++i)
  {
    FakePart part;
    part.id = 1000 + i;
    saved.Add(std::move(part));
  }
  ArchiveFile file;
  {
    ParamArchiveSaveEntry ar(file.Root(), 0, nullptr);
    EXPECT_EQ(ar.Serialize("parts", saved, 0), 0);
  }
  ParamClass *parts = Parts(file);
  ASSERT_EQ(parts->EntryCountRaw(), Count + 1);
  EXPECT_STREQ(parts->EntryAt(0)->GetName().Data(), "items");
  EXPECT_EQ(parts->EntryAt(0)->GetInt(), Count);
  for (int i = 0; i < Count; ++i)
    EXPECT_STREQ(parts->EntryAt(i + 1)->GetName().Data(), ("Item" + std::to_string(i)).c_str());
  EXPECT_FALSE(parts->HasIndex());

  AutoArray<FakePart> loaded;
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.Serialize("parts", loaded, 0), 0);
  }
  ASSERT_EQ(loaded.Size(), Count);
  for (int i = 0; i < Count; ++i) EXPECT_EQ(loaded[i].id, 1000 + i) << i;
}

namespace
{
// Records, for each item it stands for, whether the class of the array had
// a name index at that moment.
struct IndexProbe final : RefCount, SerializeClass
{
  static inline const ParamClass *watched = nullptr;
  static inline std::vector<bool> seen;
  int Serialize(ParamArchive &) override
  {
    seen.push_back(watched && watched->HasIndex());
    return 0;
  }
  static IndexProbe *CreateObject(ParamArchive &) { return new IndexProbe; }
};

std::vector<bool> Seen(size_t n, bool value) { return std::vector<bool>(n, value); }
} // namespace

// The index lives exactly as long as the array's read or write; a class that
// had one keeps it.
TEST(ArchiveLargeObjectArrays, TheNameIndexLastsWhileTheArrayIsRead)
{
  ArchiveFile file;
  ParseParts(file, " items = 60;", ItemsInOrder());
  ParamClass *parts = Parts(file);
  IndexProbe::watched = parts;
  AutoArray<IndexProbe> objects;
  AutoArray<Ref<IndexProbe>> refs;
  for (int pass : {1, 2})
  {
    IndexProbe::seen.clear();
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    ar.SetPass(pass);
    EXPECT_EQ(ar.Serialize("parts", objects, 0), 0);
    EXPECT_EQ(IndexProbe::seen, Seen(Count, true)) << "pass " << pass;
    EXPECT_FALSE(parts->HasIndex()) << "pass " << pass;
  }
  {
    IndexProbe::seen.clear();
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.Serialize("parts", refs, 0), 0);
    EXPECT_EQ(IndexProbe::seen, Seen(Count, true));
    EXPECT_FALSE(parts->HasIndex());
  }
  parts->OptimizeFind();
  {
    ParamArchiveLoadEntry ar(file.Root(), nullptr);
    EXPECT_EQ(ar.Serialize("parts", objects, 0), 0);
  }
  EXPECT_TRUE(parts->HasIndex());

  // Saving: the new class is indexed once it holds enough item classes.
  ArchiveFile saved;
  IndexProbe::seen.clear();
  IndexProbe::watched = nullptr;
  {
    ParamArchiveSaveEntry ar(saved.Root(), 0, nullptr);
    ParamArchive arCls;
    ASSERT_TRUE(ar.OpenSubArchive("parts", arCls)); // so that the probe can watch it
    IndexProbe::watched = Parts(saved);
    ar.CloseSubArchive(arCls);
    EXPECT_EQ(ar.Serialize("parts", objects, 0), 0);
  }
  ASSERT_EQ(IndexProbe::seen.size(), static_cast<size_t>(Count));
  EXPECT_FALSE(IndexProbe::seen.front());
  EXPECT_TRUE(IndexProbe::seen.back());
  EXPECT_FALSE(Parts(saved)->HasIndex());
  IndexProbe::watched = nullptr;
}

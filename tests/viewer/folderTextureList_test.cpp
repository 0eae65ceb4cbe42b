// The texture list of a folder: kept while the folder is unchanged, listed
// again once a file is added, removed or renamed in it, and listed at every
// look while the folder may still change unseen.
#include "img/viewer/folderTextureList.h"
#include "tests/viewer/documentFixtures.h"
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The clock the list compares the folder's stamps with.
int64_t testNow = 0;
int64_t TestClock() { return testNow; }

class FolderTextureListTest : public ::testing::Test
{
protected:
  TempDir dir;
  FolderTextureList list{TestClock};

  // An hour from now, so that a folder looks as if it had been quiet for
  // long: what is told then is told by the folder's stamps alone.
  void SetUp() override { testNow = OsDirectory::FileSystemClockNs() + 3'600'000'000'000; }

  // A folder of the test with files of these names (ending in '/').
  std::string Folder(const std::string &name, std::initializer_list<const char *> files)
  {
    std::string folder = dir.File(name) + "/";
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char *file : files) EXPECT_TRUE(WriteFileText(folder + file, "x"));
    Backdate(folder);
    return folder;
  }
  // Puts the folder's modification time far back, so that the next change
  // of its entries moves it whatever the tick of the file system's clock.
  static void Backdate(const std::string &folder) { EXPECT_TRUE(SetFileTime(folder, 1000000000)); }

  std::vector<std::string> Listed() const
  {
    std::vector<std::string> out;
    for (const RString &s : list.Files()) out.emplace_back(s.Data());
    return out;
  }
  // Whether an update lists the folder anew.
  bool UpdateLists(const std::string &folder)
  {
    ListingCapture capture;
    list.Update(folder);
    return !capture.paths.empty();
  }
};

TEST_F(FolderTextureListTest, KeptWhileTheFolderIsUnchanged)
{
  std::string f = Folder("f", {"a.tga", "B.PNG", "notes.txt"});
  std::string g = Folder("g", {"c.tga"});
  ASSERT_TRUE(UpdateLists(f));
  const std::vector<std::string> want = {f + "B.PNG", f + "a.tga"};
  EXPECT_EQ(Listed(), want);
  ASSERT_TRUE(WriteFileText(f + "a.tga", "rewritten")); // a file changes, not the folder
  EXPECT_FALSE(UpdateLists(f));
  EXPECT_EQ(Listed(), want);
  // Another folder is listed alone; back in the first, it is listed again.
  EXPECT_TRUE(UpdateLists(g));
  EXPECT_EQ(Listed(), std::vector<std::string>{g + "c.tga"});
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), want);
  list.Clear();
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), want);
}

TEST_F(FolderTextureListTest, ListedAgainOnceFilesAreAddedRemovedOrRenamed)
{
  const struct
  {
    const char *what;
    std::function<void(const std::string &folder)> change;
    std::vector<const char *> after;
  } cases[] = {
    {"added", [](const std::string &f) { ASSERT_TRUE(WriteFileText(f + "c.dds", "x")); }, {"c.dds", "a.tga", "b.tga"}},
    {"removed", [](const std::string &f) { ASSERT_EQ(unlink((f + "b.tga").c_str()), 0); }, {"a.tga"}},
    {"renamed", [](const std::string &f) { ASSERT_EQ(rename((f + "a.tga").c_str(), (f + "z.paa").c_str()), 0); },
     {"z.paa", "b.tga"}},
    {"moved in",
     [this](const std::string &f) { ASSERT_EQ(rename(dir.File("x.png").c_str(), (f + "x.png").c_str()), 0); },
     {"x.png", "a.tga", "b.tga"}},
    {"replaced by a folder",
     [](const std::string &f) {
       ASSERT_EQ(unlink((f + "b.tga").c_str()), 0);
       ASSERT_EQ(mkdir((f + "b.tga").c_str(), 0755), 0);
     },
     {"a.tga"}},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileText(dir.File("x.png"), "x"));
    std::string f = Folder(c.what, {"a.tga", "b.tga"});
    list.Update(f);
    ASSERT_EQ(Listed(), (std::vector<std::string>{f + "a.tga", f + "b.tga"}));
    c.change(f);
    EXPECT_TRUE(UpdateLists(f));
    std::vector<std::string> want;
    for (const char *name : c.after) want.push_back(f + name);
    EXPECT_EQ(Listed(), want);
  }
}

TEST_F(FolderTextureListTest, AnotherFolderAtTheSamePathIsListed)
{
  std::string f = Folder("f", {"a.tga"});
  std::string g = Folder("g", {"b.tga"});
  list.Update(f);
  ASSERT_EQ(rename(dir.File("f").c_str(), dir.File("old").c_str()), 0);
  ASSERT_EQ(rename(dir.File("g").c_str(), dir.File("f").c_str()), 0);
  Backdate(f);
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), std::vector<std::string>{f + "b.tga"});
}

TEST_F(FolderTextureListTest, AFolderChangedLessThanTwoSecondsBeforeALookIsListedAgain)
{
  // A change within the same tick as the look would leave the folder's
  // stamps as they are, so such a list is not kept; nor is one of a folder
  // stamped ahead of the clock.
  const struct
  {
    int64_t sinceChangeMs;
    bool kept;
  } cases[] = {{0, false}, {1900, false}, {2100, true}, {-10000, false}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.sinceChangeMs);
    std::string f = Folder("f" + std::to_string(c.sinceChangeMs), {"a.tga"});
    OsDirectory::EntryState state;
    ASSERT_TRUE(OsDirectory::ReadFolderState(f.c_str(), state));
    testNow = std::max(state.modifiedNs, state.changedNs) + c.sinceChangeMs * 1'000'000;
    EXPECT_TRUE(UpdateLists(f));
    EXPECT_EQ(UpdateLists(f), !c.kept);
    EXPECT_EQ(Listed(), std::vector<std::string>{f + "a.tga"});
  }
}

TEST_F(FolderTextureListTest, AFolderWithTextureLinksIsListedAtEveryLook)
{
  // Where a link leads can change while its folder stays as it is.
  ASSERT_TRUE(WriteFileText(dir.File("target.tga"), "x"));
  std::string f = Folder("f", {"a.tga"});
  ASSERT_EQ(symlink(dir.File("target.tga").c_str(), (f + "link.tga").c_str()), 0);
  Backdate(f);
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), (std::vector<std::string>{f + "a.tga", f + "link.tga"}));
  ASSERT_EQ(unlink(dir.File("target.tga").c_str()), 0);
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), std::vector<std::string>{f + "a.tga"});
  ASSERT_TRUE(WriteFileText(dir.File("target.tga"), "x"));
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), (std::vector<std::string>{f + "a.tga", f + "link.tga"}));
  // Links of other names are not looked at, and the list is kept.
  std::string g = Folder("g", {"a.tga"});
  ASSERT_EQ(symlink(dir.File("target.tga").c_str(), (g + "link.txt").c_str()), 0);
  Backdate(g);
  EXPECT_TRUE(UpdateLists(g));
  EXPECT_FALSE(UpdateLists(g));
}

TEST_F(FolderTextureListTest, AFolderThatCannotBeListedHasNoTextures)
{
  std::string f = Folder("f", {"a.tga"});
  list.Update(f);
  ASSERT_EQ(rename(dir.File("f").c_str(), dir.File("gone").c_str()), 0);
  list.Update(f);
  EXPECT_TRUE(Listed().empty());
  // Put back as it was, it is listed again.
  ASSERT_EQ(rename(dir.File("gone").c_str(), dir.File("f").c_str()), 0);
  EXPECT_TRUE(UpdateLists(f));
  EXPECT_EQ(Listed(), std::vector<std::string>{f + "a.tga"});
}
} // namespace

// Folder listings: which entries a listing looks at, and the state that
// tells a folder whose entries changed.
#include "platform/osDirectory.h"
#include "tests/support/testSupport.h"
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using OsDirectory::EntryKind;

// Puts the folder's modification time far back, so that the next change of
// its entries moves it whatever the tick of the file system's clock.
void Backdate(const std::string &path)
{
  // The first entry is the access time and the second the modification time, both in the year
  // 2001.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(OsDirectory, OnlyTheWantedEntriesAreLookedAt)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.File("a.tga"), "x"));
  ASSERT_TRUE(WriteFileText(dir.File("b.txt"), "x"));
  ASSERT_EQ(mkdir(dir.File("sub.tga").c_str(), 0755), 0);
  // The name has the wanted ending, so only the kind can tell that this is no file.
  ASSERT_EQ(mkfifo(dir.File("fifo.tga").c_str(), 0644), 0);
  ASSERT_EQ(symlink("a.tga", dir.File("link.tga").c_str()), 0);
  ASSERT_EQ(symlink("missing", dir.File("dangling.tga").c_str()), 0);
  ASSERT_EQ(symlink("sub.tga", dir.File("folderlink.tga").c_str()), 0);
  ASSERT_EQ(symlink("b.txt", dir.File("link.txt").c_str()), 0);
  // It has to exist before the listing runs, to record the paths the listing touches.
  ListingCapture capture;
  std::vector<std::string> offered;
  std::map<std::string, std::pair<EntryKind, bool>> visited;
  // The first callback sees each name and chooses; only for a chosen name is the kind found out
  // and the second callback run.
  ASSERT_TRUE(OsDirectory::ListWanted(
    dir.Path().c_str(),
    [&](const char *name) {
      offered.emplace_back(name);
      return std::string(name).ends_with(".tga");
    },
    [&](const char *name, EntryKind kind, bool isLink) { visited[name] = {kind, isLink}; }));
  // The order of a listing is up to the file system, so the names are sorted before they are
  // compared.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"a.tga", "b.txt", "dangling.tga", "fifo.tga", "folderlink.tga",
                                                "link.tga", "link.txt", "sub.tga"}));
  // A link to a file counts as a file, but a link to a folder is Other, like a dangling link, so a
  // caller that walks into folders does not follow links. The flag tells a link in each case.
  const std::map<std::string, std::pair<EntryKind, bool>> want = {
    {"a.tga", {EntryKind::File, false}},         {"dangling.tga", {EntryKind::Other, true}},
    {"fifo.tga", {EntryKind::Other, false}},     {"folderlink.tga", {EntryKind::Other, true}},
    {"link.tga", {EntryKind::File, true}},       {"sub.tga", {EntryKind::Folder, false}},
  };
  EXPECT_EQ(visited, want);
  // The folder is opened first; of its entries only the wanted ones are
  // asked after.
  ASSERT_FALSE(capture.paths.empty());
  EXPECT_EQ(capture.paths[0], dir.Path());
  // Element 0 is the folder itself. Duplicates are kept, so an entry looked at twice would fail
  // the comparison.
  std::vector<std::string> looked(capture.paths.begin() + 1, capture.paths.end());
  std::sort(looked.begin(), looked.end());
  std::vector<std::string> wanted;
  // The map is ordered by name and the folder prefix is the same for all, so this list is already
  // sorted.
  for (const auto &entry : want) wanted.push_back(dir.File(entry.first));
  EXPECT_EQ(looked, wanted);
}

TEST(OsDirectory, TheFolderStateTellsAChangedFolder)
{
  const struct
  {
    const char *what;
    std::function<void(const TempDir &)> change;
    // Only a change of the folder's entries counts; new contents in an existing file leave the
    // state as it was.
    bool changes;
  } cases[] = {
    {"nothing", [](const TempDir &) {}, false},
    {"a file rewritten", [](const TempDir &d) { ASSERT_TRUE(WriteFileText(d.File("f/a.tga"), "longer")); }, false},
    {"a file added", [](const TempDir &d) { ASSERT_TRUE(WriteFileText(d.File("f/b.tga"), "x")); }, true},
    {"a file removed", [](const TempDir &d) { ASSERT_EQ(unlink(d.File("f/a.tga").c_str()), 0); }, true},
    {"a file renamed",
     [](const TempDir &d) { ASSERT_EQ(rename(d.File("f/a.tga").c_str(), d.File("f/c.tga").c_str()), 0); }, true},
    {"a file moved in",
     [](const TempDir &d) { ASSERT_EQ(rename(d.File("x.tga").c_str(), d.File("f/x.tga").c_str()), 0); }, true},
    {"the folder replaced by another",
     [](const TempDir &d) {
       // The old folder has to move away first, because a rename cannot replace a folder that
       // still holds files.
       ASSERT_EQ(rename(d.File("f").c_str(), d.File("old").c_str()), 0);
       ASSERT_EQ(rename(d.File("g").c_str(), d.File("f").c_str()), 0);
       // The new folder gets the same modification time as the old one had, so the state must tell
       // them apart by something else.
       Backdate(d.File("f"));
     },
     true},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder, since the changes move and remove files the other
    // cases need.
    TempDir dir;
    for (const char *folder : {"f", "g"}) ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileText(dir.File("f/a.tga"), "x"));
    ASSERT_TRUE(WriteFileText(dir.File("g/a.tga"), "x"));
    // This file and the folder g lie outside f, ready for the cases that bring something in from
    // elsewhere.
    ASSERT_TRUE(WriteFileText(dir.File("x.tga"), "x"));
    // This comes after the files are made, because adding them moves the folder's modification
    // time to the present.
    Backdate(dir.File("f"));
    Backdate(dir.File("g"));
    OsDirectory::EntryState before, after;
    ASSERT_TRUE(OsDirectory::ReadFolderState(dir.File("f").c_str(), before));
    c.change(dir);
    ASSERT_TRUE(OsDirectory::ReadFolderState(dir.File("f").c_str(), after));
    EXPECT_EQ(before != after, c.changes);
  }
}

TEST(OsDirectory, TheFolderStateOfWhatIsNoFolder)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.File("a.tga"), "x"));
  OsDirectory::EntryState state;
  // A path that exists but is a file fails just like a missing one.
  EXPECT_FALSE(OsDirectory::ReadFolderState(dir.File("a.tga").c_str(), state));
  EXPECT_FALSE(OsDirectory::ReadFolderState(dir.File("missing").c_str(), state));
  // The folder's stamps are read on the clock that stamps them.
  ASSERT_TRUE(OsDirectory::ReadFolderState(dir.Path().c_str(), state));
  // The clock is read after the state, so the folder's stamp cannot be later than this.
  int64_t now = OsDirectory::FileSystemClockNs();
  EXPECT_LE(state.changedNs, now);
  // The lower bound is 60 seconds in nanoseconds; a stamp in another unit or from another epoch
  // would fall outside it.
  EXPECT_GT(state.changedNs, now - 60'000'000'000);
}

TEST(OsDirectory, TheFileStateIsThatOfARegularFileOnly)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.File("a.tga"), "12345"));
  ASSERT_EQ(symlink(dir.File("a.tga").c_str(), dir.File("link.tga").c_str()), 0);
  OsDirectory::EntryState file, link;
  ASSERT_TRUE(OsDirectory::ReadFileState(dir.File("a.tga").c_str(), file));
  EXPECT_EQ(file.size, 5);
  EXPECT_NE(file.inode, 0u);
  // A link is the file it leads to.
  ASSERT_TRUE(OsDirectory::ReadFileState(dir.File("link.tga").c_str(), link));
  // The whole state is compared, inode included, so the link's own data must not show through.
  EXPECT_EQ(link, file);
  // What is no regular file has no state: all zeros.
  for (const std::string &none : {dir.Path(), dir.File("missing")})
  {
    // It starts as a filled state, so the zeros expected below must have been written by the
    // failing call.
    OsDirectory::EntryState state = file;
    EXPECT_FALSE(OsDirectory::ReadFileState(none.c_str(), state)) << none;
    EXPECT_EQ(state, OsDirectory::EntryState{}) << none;
  }
}
} // namespace

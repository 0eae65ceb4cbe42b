// Folder browsing: the textures of the document's folder in their order,
// Next and Previous with wrap-around, and folders that change.
#include "img/viewer/documentStrings.h"
#include "tests/viewer/documentFixtures.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::vector<std::string> Listed(const CMorwickDoc &doc)
{
  std::vector<std::string> out;
  for (const RString &s : doc.FolderList()) out.emplace_back(s.Data());
  return out;
}

TEST_F(DocumentTest, FolderListGroupsByExtensionThenByPathIgnoringCase)
{
  for (const char *name : {"b.tga", "a.png", "C.paa", "b.PAA", "x.dds", "y.pac", "Q.TGA", "z.jpg", "readme",
                           "t.tga.bak", "notes.txt"})
    ASSERT_TRUE(WriteFileText(dir.File(name), "x"));
  std::string open = Write("m.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(open));
  ASSERT_TRUE(doc.ScanFolder());
  std::vector<std::string> want;
  for (const char *name : {"x.dds", "b.PAA", "C.paa", "y.pac", "a.png", "b.tga", "m.tga", "Q.TGA"})
    want.push_back(dir.File(name));
  EXPECT_EQ(Listed(doc), want);
}

TEST_F(DocumentTest, OtherFilesOfTheFolderAreNeverLookedAt)
{
  // Their names tell that they are no textures: the file system is not
  // asked what they are.
  for (const char *name : {"notes.txt", "readme", "photo.jpg", "t.tga.bak"})
    ASSERT_TRUE(WriteFileText(dir.File(name), "x"));
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  std::string a = Write("a.tga"), b = Write("b.paa");
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  ListingCapture capture;
  ASSERT_TRUE(doc.ScanFolder());
  ASSERT_FALSE(capture.paths.empty());
  EXPECT_EQ(capture.paths[0], dir.Path() + "/"); // the folder is opened first
  std::vector<std::string> looked(capture.paths.begin() + 1, capture.paths.end());
  std::sort(looked.begin(), looked.end());
  EXPECT_EQ(looked, (std::vector<std::string>{a, b}));
}

TEST(CompareFileNamesTest, Order)
{
  struct
  {
    const char *a, *b;
    int sign;
  } cases[] = {
    {"/d/a.tga", "/d/b.paa", 1},  // by extension first
    {"/d/z.DDS", "/d/a.paa", -1}, //
    {"/d/a.PAA", "/d/a.paa", -1}, // differ only in case: a fixed order
    {"/d/B.png", "/d/a.png", 1},  // within a group ignoring case
    {"/d/a.png", "/d/a.png", 0},
    {"/d/noext", "/d/a.dds", -1}, // no extension sorts first
    {"/d.x/a", "/d/b.tga", -1},   // the extension is taken from the file name only
  };
  for (const auto &c : cases)
  {
    RString a(c.a), b(c.b);
    int got = CompareFileNamesByExtension(&a, &b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " " << c.b;
    int back = CompareFileNamesByExtension(&b, &a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " " << c.a;
  }
}

TEST_F(DocumentTest, NextAndPreviousWrapAround)
{
  std::string a = Write("a.tga"), b = Write("b.tga"), c = Write("c.png");
  // The order: c.png, a.tga, b.tga.
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), b);
  EXPECT_TRUE(doc.OnCommand(IdFileNext));
  EXPECT_EQ(doc.GetPathName(), c); // from the last to the first
  doc.OnPrevFile();
  EXPECT_EQ(doc.GetPathName(), b); // from the first to the last
  EXPECT_TRUE(doc.OnCommand(IdFilePrev));
  EXPECT_EQ(doc.GetPathName(), a);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentTest, ASingleTextureReopensItself)
{
  std::string a = Write("only.paa", 8, 8, TexFormARGB4444);
  ASSERT_TRUE(WriteFileText(dir.File("other.jpg"), "not browsed"));
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  ASSERT_TRUE(SetFileTime(a, 2000000000)); // changed on disk
  EXPECT_TRUE(doc.OnUpdateFileReload());
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), a);
  EXPECT_EQ(host.recentFiles.size(), 2u);
  EXPECT_FALSE(doc.OnUpdateFileReload()); // loaded again from disk
  doc.OnPrevFile();
  EXPECT_EQ(host.recentFiles.size(), 3u);
}

TEST_F(DocumentTest, AnotherFolderIsListedAloneAndTheFirstAgainWithoutDuplicates)
{
  ASSERT_EQ(mkdir(dir.File("one").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("two").c_str(), 0755), 0);
  std::string a = Write("one/a.tga"), b = Write("one/b.tga"), c = Write("two/c.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  ASSERT_TRUE(doc.ScanFolder());
  EXPECT_EQ(Listed(doc), (std::vector<std::string>{a, b}));
  ASSERT_TRUE(doc.OpenDocumentFile(c));
  ASSERT_TRUE(doc.ScanFolder());
  EXPECT_EQ(Listed(doc), (std::vector<std::string>{c}));
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), c);
  ASSERT_TRUE(doc.OpenDocumentFile(b));
  ASSERT_TRUE(doc.ScanFolder());
  EXPECT_EQ(Listed(doc), (std::vector<std::string>{a, b}));
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), a);
}

TEST_F(DocumentTest, FilesThatAppearOrVanishAreNoticed)
{
  std::string a = Write("a.tga"), c = Write("c.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), c);
  std::string b = Write("b.tga"); // appears
  doc.OnPrevFile();
  EXPECT_EQ(doc.GetPathName(), b);
  // The shown file vanishes: Next and Previous go on from its place.
  ASSERT_EQ(unlink(b.c_str()), 0);
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), c);
  ASSERT_EQ(unlink(c.c_str()), 0);
  doc.OnPrevFile();
  EXPECT_EQ(doc.GetPathName(), a);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentTest, ARelativePathIsStoredAbsoluteAndFoundInItsFolder)
{
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  std::string a = Write("a.tga"), b = Write("b.tga");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.File("sub").c_str()), 0);
  bool opened = doc.OpenDocumentFile(".././/sub/../a.tga");
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(doc.GetPathName(), a);
  EXPECT_EQ(doc.GetLayer(0)->GetName().Data(), a);
  EXPECT_EQ(host.recentFiles.back(), a);
  doc.OnNextFile();
  EXPECT_EQ(doc.GetPathName(), b);
}

TEST_F(DocumentTest, AnUntitledDocumentBrowsesNothing)
{
  std::string a = Write("a.tga");
  Write("b.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  ASSERT_TRUE(doc.NewDocument());
  EXPECT_FALSE(doc.ScanFolder());
  doc.OnNextFile();
  doc.OnPrevFile();
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentTest, FileDialogsStartInTheDocumentsFolder)
{
  ASSERT_EQ(mkdir(dir.File("textures").c_str(), 0755), 0);
  std::string good = Write("textures/a.tga");
  std::string bad = dir.File("textures/bad.paa");
  ASSERT_TRUE(WriteFileText(bad, "not a texture"));
  const std::string folder = dir.File("textures/");
  const struct
  {
    const char *document;
    std::function<void(CMorwickDoc &)> open;
    std::string initialFolder; // empty: where the toolkit starts on its own
  } cases[] = {
    {"opened", [&](CMorwickDoc &d) { d.OpenDocumentFile(good); }, folder},
    {"failed to load", [&](CMorwickDoc &d) { d.OpenDocumentFile(bad); }, folder},
    {"untitled", [](CMorwickDoc &d) { d.NewDocument(); }, ""},
  };
  for (const auto &c : cases)
    for (bool saveAs : {false, true})
    {
      SCOPED_TRACE(std::string(c.document) + (saveAs ? ", Save As" : ", Open"));
      c.open(doc);
      host.prompts.clear();
      doc.OnCommand(saveAs ? IdFileSaveAs : IdFileOpen); // cancelled
      ASSERT_EQ(host.prompts.size(), 1u);
      EXPECT_EQ(host.prompts[0].open, !saveAs);
      EXPECT_EQ(host.prompts[0].initialFolder, c.initialFolder);
    }
}

// Takes away this process's power to read files it has no permission for,
// which root otherwise has; false when the file still reads.
bool DropFileAccessOverride()
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~drop;
  data[0].permitted &= ~drop;
  return syscall(SYS_capset, &header, data) == 0;
}

// The walk through a hostile folder, run in a child process that cannot
// override file permissions; "" when everything held.
std::string HostileWalk(const TempDir &dir, const std::string &good, const std::string &locked)
{
  if (!DropFileAccessOverride()) return "cannot drop the file access capabilities";
  int fd = open(locked.c_str(), O_RDONLY);
  if (fd >= 0)
  {
    close(fd);
    return "the locked file still reads";
  }
  ScriptedViewerHost host;
  CMorwickDoc doc(host);
  std::string failures;
  auto check = [&](bool ok, const char *what) {
    if (!ok) failures += std::string(what) + "\n";
  };
  check(doc.OpenDocumentFile(good), "the good file opens");
  check(doc.ScanFolder(), "the folder lists");
  std::vector<std::string> listed = Listed(doc);
  check(listed == std::vector<std::string>({locked, good}), "only regular files are listed");
  std::string refused = "Error loading file '" + locked + "'.";
  doc.OnNextFile(); // wraps to the locked file, which is refused
  check(host.messages == std::vector<std::string>({refused}), "the locked file gives one message");
  check(doc.GetPathName() == locked, "a refused file is the document");
  check(doc.LayerCount() == 1 && !doc.GetLayer(0)->IsFilled(), "a refused file leaves one empty layer");
  doc.OnNextFile(); // and browsing goes on past it
  check(doc.GetPathName() == good && doc.GetLayer(0)->IsFilled(), "browsing goes on past the locked file");
  doc.OnPrevFile();
  doc.OnPrevFile();
  check(host.messages.size() == 2 && doc.GetPathName() == good && doc.GetLayer(0)->IsFilled(),
        "browsing back past the locked file");
  // Opened by name, the folder and the FIFO are refused at once, each shown
  // as an empty document that offers no reload.
  for (const char *name : {"x.paa", "w.paa"})
  {
    doc.OpenDocumentFile(dir.File(name));
    check(doc.GetPathName() == dir.File(name) && !doc.GetLayer(0)->IsFilled(), "a folder or FIFO is shown empty");
    check(!doc.OnUpdateFileReload(), "a folder or FIFO offers no reload");
  }
  check(host.messages.size() == 4, "each refusal gives one message");
  return failures;
}

TEST_F(DocumentTest, AHostileFolderIsBrowsedCleanly)
{
  std::string good = Write("a.tga");
  std::string locked = Write("z.png");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(mkdir(dir.File("x.paa").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File("y.tga").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.File("w.paa").c_str(), 0644), 0);
  EXPECT_EXIT(
    {
      alarm(30); // a refusal that waits instead ends the child
      std::string failures = HostileWalk(dir, good, locked);
      fputs(failures.c_str(), stderr);
      _exit(failures.empty() ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "");
}
} // namespace

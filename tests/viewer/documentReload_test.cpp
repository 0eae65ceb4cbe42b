// Reload is offered exactly while the file on disk differs in size or time
// stamp from what was loaded.
#include "img/viewer/documentStrings.h"
#include "tests/viewer/documentFixtures.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace
{
bool ReloadEnabled(const CMorwickDoc &doc)
{
  bool enabled = false;
  EXPECT_TRUE(doc.OnUpdateCommand(IdFileReload, enabled));
  EXPECT_EQ(enabled, doc.OnUpdateFileReload());
  return enabled;
}

TEST_F(DocumentTest, ReloadFollowsTheFileOnDisk)
{
  std::string path = Write("a.tga", 8, 4);
  ASSERT_TRUE(SetFileTime(path, 1500000000));
  EXPECT_FALSE(ReloadEnabled(doc)); // no document yet
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  EXPECT_EQ(doc.StoredFileTimeStamp(), 1500000000u);
  EXPECT_EQ(doc.StoredFileSize(), static_cast<int>(ReadFileBytes(path).size()));
  EXPECT_FALSE(ReloadEnabled(doc)); // freshly opened

  // Rewritten with other pixels and a new time stamp.
  ASSERT_TRUE(WriteTexture(path, GradientShape(16, 4)));
  ASSERT_TRUE(SetFileTime(path, 1500000100));
  EXPECT_TRUE(ReloadEnabled(doc));
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 8);
  EXPECT_TRUE(doc.OnCommand(IdFileReload));
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 16);
  EXPECT_FALSE(ReloadEnabled(doc));

  // The same time stamp but another size.
  ASSERT_TRUE(WriteTexture(path, GradientShape(4, 4)));
  ASSERT_TRUE(SetFileTime(path, 1500000100));
  EXPECT_TRUE(ReloadEnabled(doc));
  doc.OnFileReload();
  EXPECT_FALSE(ReloadEnabled(doc));

  // Only the time stamp.
  ASSERT_TRUE(SetFileTime(path, 1500000200));
  EXPECT_TRUE(ReloadEnabled(doc));
  doc.OnFileReload();
  EXPECT_FALSE(ReloadEnabled(doc));

  // A deleted file offers the reload, which then reports the load error.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_TRUE(ReloadEnabled(doc));
  doc.OnFileReload();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Error loading file '" + path + "'.");
}

// Another texture of the same size within the same second of the clock: the
// document tells it by the file's identity and the nanoseconds of its
// stamps, offers the reload, and Ctrl+S writes what the window shows over it;
// whether the file was read in line or off the window's thread.
TEST_F(DocumentTest, ASameSizeChangeWithinTheSameSecondIsSeen)
{
  const long long second = 1500000000;
  const struct
  {
    const char *what;
    std::function<void(const std::string &path, const std::vector<unsigned char> &other)> change;
    bool seen;
  } cases[] = {
    {"untouched", [](const std::string &, const std::vector<unsigned char> &) {}, false},
    {"rewritten in place, stamped later in the same second",
     [&](const std::string &path, const std::vector<unsigned char> &other) {
       ASSERT_TRUE(WriteFileBytes(path, other));
       ASSERT_TRUE(SetFileTime(path, second, 900));
     },
     true},
    {"replaced by another file with the very same stamp",
     [&](const std::string &path, const std::vector<unsigned char> &other) {
       std::string fresh = path + ".new";
       ASSERT_TRUE(WriteFileBytes(fresh, other));
       ASSERT_TRUE(SetFileTime(fresh, second, 100));
       ASSERT_EQ(rename(fresh.c_str(), path.c_str()), 0);
     },
     true},
  };
  for (bool offThread : {false, true})
    for (const auto &c : cases)
    {
      SCOPED_TRACE(std::string(c.what) + (offThread ? ", read off the thread" : ", read in line"));
      host.postsTasks = offThread;
      CMorwickDoc document(host);
      // Two 8 x 4 textures of the same size, one the other mirrored.
      SourceShape shown = GradientShape(8, 4), other = shown;
      std::reverse(other.pixels.begin(), other.pixels.end());
      const std::string path = dir.File("same.tga"), otherPath = dir.File("other.tga");
      ASSERT_TRUE(WriteTexture(path, shown) && WriteTexture(otherPath, other));
      const std::vector<unsigned char> otherBytes = ReadFileBytes(otherPath);
      ASSERT_EQ(otherBytes.size(), ReadFileBytes(path).size());
      ASSERT_TRUE(SetFileTime(path, second, 100));
      ASSERT_TRUE(document.OpenDocumentFile(path));
      ASSERT_TRUE(RunUntilLoaded(document));

      c.change(path, otherBytes);
      ASSERT_EQ(FileTime(path), second);
      EXPECT_EQ(ReloadEnabled(document), c.seen);
      const std::vector<unsigned char> before = ReadFileBytes(path);
      document.OnFileSave();
      if (!c.seen)
      {
        EXPECT_EQ(ReadFileBytes(path), before);
        continue;
      }
      // The file holds what the window showed, not the texture that replaced it.
      Picture saved;
      ASSERT_EQ(saved.Load(path.c_str(), 0), 0);
      for (int i = 0; i < 8 * 4; ++i) ASSERT_EQ(saved.GetPixel(i % 8, i / 8), shown.pixels[i]) << i;
      EXPECT_FALSE(ReloadEnabled(document));
    }
}

TEST_F(DocumentTest, AnUntitledDocumentNeverOffersReload)
{
  std::string path = Write("a.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  ASSERT_TRUE(doc.NewDocument());
  ASSERT_TRUE(SetFileTime(path, 12345));
  EXPECT_FALSE(ReloadEnabled(doc));
  doc.OnFileReload(); // nothing to open
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(doc.GetTitle(), "Untitled");
}

TEST_F(DocumentTest, CommandTable)
{
  // Save and Save As wait for a picture.
  for (int id : {IdFileOpen, IdFileNext, IdFilePrev, IdProceduralTexture, IdProceduralFilter})
  {
    bool enabled = false;
    EXPECT_TRUE(doc.OnUpdateCommand(id, enabled)) << id;
    EXPECT_TRUE(enabled) << id;
  }
  bool enabled = true;
  EXPECT_FALSE(doc.OnUpdateCommand(12345, enabled));
  EXPECT_FALSE(doc.OnCommand(12345));

  // File Open: the prompt, then the chosen file.
  std::string path = Write("a.pac", 8, 8, TexFormARGB4444);
  host.promptAnswers.push_back(path);
  EXPECT_TRUE(doc.OnCommand(IdFileOpen));
  ASSERT_EQ(host.prompts.size(), 1u);
  const ViewerHost::FilePrompt &p = host.prompts[0];
  EXPECT_TRUE(p.open);
  EXPECT_TRUE(p.fileMustExist);
  EXPECT_EQ(p.defaultExtension, "paa");
  EXPECT_EQ(p.initialName, "");
  EXPECT_EQ(doc.GetPathName(), path);
  // Cancelled: nothing changes.
  EXPECT_TRUE(doc.OnCommand(IdFileOpen));
  EXPECT_EQ(doc.GetPathName(), path);
}
} // namespace

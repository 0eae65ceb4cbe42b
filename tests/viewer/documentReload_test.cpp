// Reload is offered exactly while the file on disk differs in size or time
// stamp from what was loaded.
#include "img/viewer/documentStrings.h"
#include "tests/viewer/documentFixtures.h"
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

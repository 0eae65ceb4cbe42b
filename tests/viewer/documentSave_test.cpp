// Saving: the name proposal, writing through the picture library and
// reopening, and what a failed save leaves behind.
#include "img/viewer/documentStrings.h"
#include "tests/viewer/documentFixtures.h"

namespace
{
TEST_F(DocumentTest, SaveAsProposesTheTitleCutAtTheFirstDubiousCharacter)
{
  struct
  {
    const char *title, *proposal;
  } cases[] = {
    {"Untitled", "Untitled.paa"}, {"my texture", "my.paa"}, {"a#1", "a.paa"},  {"50%grey", "50.paa"},
    {"x;y", "x.paa"},             {"in/out", "in.paa"},     {"in\\out", "in.paa"}, {" lead", ".paa"},
    {"plain", "plain.paa"},
  };
  ASSERT_TRUE(doc.NewDocument());
  for (const auto &c : cases)
  {
    host.prompts.clear();
    doc.SetTitle(c.title);
    EXPECT_FALSE(doc.DoSave(nullptr, true)); // the prompt is cancelled
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].initialName, c.proposal) << c.title;
    EXPECT_FALSE(host.prompts[0].open);
    EXPECT_TRUE(host.prompts[0].pathMustExist);
    EXPECT_EQ(host.prompts[0].title, "Save As");
  }
  // A copy does not take the title: without a path it proposes nothing.
  host.prompts.clear();
  EXPECT_FALSE(doc.DoSave(nullptr, false));
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0].initialName, "");
  EXPECT_EQ(host.prompts[0].title, "Save Copy As");
}

TEST_F(DocumentTest, SaveAsOfAnOpenedFileProposesItsPath)
{
  std::string path = Write("a.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  EXPECT_FALSE(doc.DoSave(nullptr, true));
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0].initialName, path);
}

TEST_F(DocumentTest, SaveWritesByTheDestinationAndShowsWhatWasWritten)
{
  std::string source = Write("src.tga", 16, 8);
  ASSERT_TRUE(doc.OpenDocumentFile(source));
  Picture before(*doc.GetLayer(0)->GetPicture());
  std::string target = dir.File("out.paa");
  host.promptAnswers.push_back(target);
  host.recentFiles.clear();

  ASSERT_TRUE(doc.DoSave(nullptr, true));
  // The written file is a PAA with its mipmap chain, and the document now
  // shows it: one layer per level.
  EXPECT_TRUE(FileExists(target));
  Picture written;
  ASSERT_EQ(written.Load(target.c_str(), 0), 0);
  EXPECT_EQ(written.Width(), 16);
  EXPECT_GT(doc.LayerCount(), 1);
  EXPECT_EQ(doc.GetLayer(0)->GetSourceFormat(), written.GetFormat());
  EXPECT_EQ(doc.GetPathName(), target);
  EXPECT_EQ(doc.GetTitle(), "out.paa");
  ASSERT_EQ(host.recentFiles.size(), 1u);
  EXPECT_EQ(host.recentFiles[0], target);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.OnUpdateFileReload());
  EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::Changed);
  // The source on disk and the saved copy's source picture are untouched.
  Picture again;
  ASSERT_EQ(again.Load(source.c_str(), 0), 0);
  EXPECT_EQ(again.GetPixel(5, 3), before.GetPixel(5, 3));
  EXPECT_EQ(host.waitDepth, 0);
}

TEST_F(DocumentTest, SavingWithoutAPictureIsAnErrorAndWritesNothing)
{
  ASSERT_TRUE(doc.NewDocument());
  std::string target = dir.File("empty.paa");
  host.recentFiles.clear();
  EXPECT_FALSE(doc.DoSave(target.c_str(), true));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Error while saving empty.paa (File used by another application?)");
  EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_TRUE(host.recentFiles.empty());
}

TEST_F(DocumentTest, CtrlSOnAnExtensionWithoutWriterAsksForAName)
{
  for (const char *name : {"shown.dds", "shown.jpg"})
  {
    SCOPED_TRACE(name);
    host.prompts.clear();
    std::string path = Write(name);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_TRUE(doc.OpenDocumentFile(path));

    doc.OnFileSave(); // cancelled
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].initialName, path);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(doc.GetPathName(), path);
  }
  // Answering with a writable name saves there and takes that name.
  std::string target = dir.File("chosen.tga");
  host.promptAnswers.push_back(target);
  doc.OnFileSave();
  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(doc.GetPathName(), target);
  // Now Ctrl+S writes in place without asking.
  host.prompts.clear();
  ASSERT_TRUE(SetFileTime(target, 1000));
  doc.OnFileSave();
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_NE(FileTime(target), 1000);
}

TEST_F(DocumentTest, AFailedSaveKeepsTheFileThatWasThere)
{
  std::string source = Write("src.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(source));
  // The chosen name has no writer: the save fails and the file that was
  // there keeps its bytes (it is not deleted because the prompt named it).
  std::string existing = dir.File("old.jpg");
  ASSERT_TRUE(WriteFileText(existing, "old bytes"));
  host.promptAnswers.push_back(existing);
  EXPECT_FALSE(doc.DoSave(nullptr, true));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Error while saving old.jpg (File used by another application?)");
  ASSERT_TRUE(FileExists(existing));
  EXPECT_EQ(ReadFileBytes(existing), std::vector<unsigned char>({'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'}));
  // The document keeps its layers, name and modified flag.
  EXPECT_EQ(doc.GetPathName(), source);
  EXPECT_TRUE(doc.GetLayer(0)->IsFilled());
}

TEST_F(DocumentTest, AFailedWriteLeavesTheOldFile)
{
  std::string source = Write("big.tga", 64, 64);
  ASSERT_TRUE(doc.OpenDocumentFile(source));
  std::string target = dir.File("keep.tga");
  ASSERT_TRUE(WriteFileText(target, "previous"));
  {
    FileSizeLimit limit(1000); // the 64x64 TGA needs more
    EXPECT_FALSE(doc.DoSave(target.c_str(), true));
  }
  EXPECT_EQ(ReadFileBytes(target), std::vector<unsigned char>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(doc.GetPathName(), source);
}

TEST_F(DocumentTest, AModifiedDocumentAsksBeforeAnotherOpen)
{
  std::string a = Write("a.tga"), b = Write("b.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  doc.SetModifiedFlag();
  // Cancel keeps the document as it is.
  host.questionAnswers.push_back(ViewerHost::Answer::Cancel);
  EXPECT_FALSE(doc.OpenDocumentFile(b));
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "Save changes to a.tga?");
  EXPECT_EQ(doc.GetPathName(), a);
  EXPECT_TRUE(doc.IsModified());
  // No opens without saving.
  host.questionAnswers.push_back(ViewerHost::Answer::No);
  EXPECT_TRUE(doc.OpenDocumentFile(b));
  EXPECT_EQ(doc.GetPathName(), b);
  EXPECT_FALSE(doc.IsModified());
}
} // namespace

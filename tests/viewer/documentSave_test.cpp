// Saving: the name proposal, writing through the picture library and
// reopening, and what a failed save leaves behind.
#include <algorithm>
#include <functional>
#include "img/viewer/documentStrings.h"
#include "tests/picture/paaWriteParse.h"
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

TEST_F(DocumentTest, CtrlSOnAnExtensionWithoutWriterAsksForAPaaName)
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
    // The name with the document type's extension in place of its own.
    EXPECT_EQ(host.prompts[0].initialName, dir.File("shown.paa"));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(doc.GetPathName(), path);
  }
  // Answering with a writable name saves there and takes that name.
  std::string target = dir.File("chosen.tga");
  host.promptAnswers.push_back(target);
  doc.OnFileSave();
  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(doc.GetPathName(), target);
  // Changed, it is saved in place without asking.
  host.prompts.clear();
  ASSERT_TRUE(SetFileTime(target, 1000));
  doc.SetModifiedFlag();
  doc.OnFileSave();
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_NE(FileTime(target), 1000);
}

// A PAA that holds only its first levels: the writer's file cut after them,
// its level list ended there and the offsets of the levels cut away cleared.
void CutPaaLevels(const std::string &path, int levels)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  const ParsedPaa paa = ParsePaa(bytes);
  ASSERT_GE(paa.offsPos, 0);
  // The offsets tag: "GGAT", its name, a length of 64, 16 offsets.
  const size_t table = size_t(paa.offsPos) + 12;
  ASSERT_LT(table + 64, bytes.size());
  const size_t end = paa.offsets[levels];
  ASSERT_GT(end, table);
  ASSERT_LT(end, bytes.size());
  std::fill(bytes.begin() + long(table + 4 * levels), bytes.begin() + long(table + 64), 0);
  bytes.resize(end);
  bytes.insert(bytes.end(), 6, 0);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
}

// Ctrl+S writes a document only when the file does not already hold what is
// shown: an unchanged document whose file is as it was opened (or last saved)
// is left as it is, so a lossy format does not drift and the file keeps its
// own levels.
TEST_F(DocumentTest, CtrlSWritesOnlyWhatTheFileDoesNotHold)
{
  const char *invert = "c = (color [1,1,1,2]) - (src pixel [u,v])";
  const long long opened = 1500000000;
  const struct
  {
    const char *what;
    TexFormat format;
    int levels; // in the file, 0: as the writer makes them
    std::function<void(CMorwickDoc &, const std::string &)> change;
    bool writes;
  } cases[] = {
    {"unchanged DXT1", TexFormDXT1, 0, nullptr, false},
    {"unchanged, 3 of its 7 levels", TexFormARGB4444, 3, nullptr, false},
    {"filtered DXT1", TexFormDXT1, 0, [&](CMorwickDoc &d, const std::string &) { d.ApplyProceduralFilter(invert); },
     true},
    {"filtered, 3 of its 7 levels", TexFormARGB4444, 3,
     [&](CMorwickDoc &d, const std::string &) { d.ApplyProceduralFilter(invert); }, true},
    // A preview filters the shown top level in place.
    {"previewed", TexFormDXT1, 0,
     [](CMorwickDoc &d, const std::string &) { d.PreviewMipmaps(MipmapPreviewFadeOut); }, true},
    // The file changed on disk since it was opened.
    {"file touched", TexFormDXT1, 0, [&](CMorwickDoc &, const std::string &path) { SetFileTime(path, opened + 9); },
     true},
    // A texture made from its own script, generated anew over its file.
    {"regenerated", TexFormDXT1, 0,
     [](CMorwickDoc &d, const std::string &path) {
       ASSERT_TRUE(d.GenerateProcedural(64, 64, "r=u;g=v;b=1;a=1;"));
       ASSERT_TRUE(d.DoSave(path.c_str(), true));
       ASSERT_TRUE(d.GenerateProcedural(64, 64, "r=v;g=u;b=0;a=1;"));
       ASSERT_FALSE(d.IsModified());
       SetFileTime(path, opened);
     },
     true},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    CMorwickDoc document(host);
    std::string path = Write("shown.paa", 64, 64, c.format);
    if (c.levels) CutPaaLevels(path, c.levels);
    ASSERT_TRUE(SetFileTime(path, opened));
    ASSERT_TRUE(document.OpenDocumentFile(path));
    ASSERT_EQ(document.LayerCount(), c.levels ? c.levels : 5); // DXT ends at 4 x 4
    if (c.change) c.change(document, path);
    long long before = FileTime(path);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    host.prompts.clear();
    host.messages.clear();

    bool enabled = false;
    ASSERT_TRUE(document.OnUpdateCommand(IdFileSave, enabled));
    EXPECT_TRUE(enabled);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(document.OnCommand(IdFileSave));
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_TRUE(host.messages.empty());
    // A write gives the file the time of now.
    EXPECT_EQ(FileTime(path) != before, c.writes);
    if (!c.writes)
    {
      EXPECT_EQ(ReadFileBytes(path), bytes);
    }
    EXPECT_FALSE(document.IsModified());
  }
}

TEST_F(DocumentTest, SaveAndSaveAsNeedAPicture)
{
  const struct
  {
    const char *what;
    std::function<void()> open;
    bool enabled;
  } cases[] = {
    {"new document", [&] { doc.NewDocument(); }, false},
    {"failed open", [&] { doc.OpenDocumentFile(dir.File("missing.paa")); }, false},
    {"texture", [&] { doc.OpenDocumentFile(Write("a.tga")); }, true},
    {"generated", [&] { doc.GenerateProcedural(4, 4, "r=1;g=1;b=1;a=1;"); }, true},
  };
  for (const auto &c : cases)
  {
    c.open();
    for (int id : {IdFileSave, IdFileSaveAs})
    {
      bool enabled = !c.enabled;
      ASSERT_TRUE(doc.OnUpdateCommand(id, enabled));
      EXPECT_EQ(enabled, c.enabled) << c.what << " " << id;
    }
    doc.SetModifiedFlag(false);
  }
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

// The document's procedural commands over a scripted host and scripted
// dialogs: the generator dialog's life and values, a generation's layers,
// title, path, modified flag and progress, the filter on the first layer,
// and failed scripts that change nothing.
#include "img/Picture/pictureFormat.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/proceduralDialogData.h"
#include "tests/viewer/documentFixtures.h"

namespace
{
struct ScriptedGenerator : ProceduralDialogHandle
{
  bool open = true;
  int raised = 0;
  bool IsOpen() const override { return open; }
  void Destroy() override { open = false; }
  void BringToTop() override { ++raised; }
};

// Records the generator dialogs it opens; the filter dialog answers with
// the script the test gives (or is cancelled without one).
struct ScriptedDialogs : ProceduralDialogs
{
  std::vector<ProcedTexData> opened;
  ScriptedGenerator *last = nullptr;
  std::vector<ProcedFilterData> shown;
  bool accept = true;
  std::string filterScript;
  std::string initScript;

  std::unique_ptr<ProceduralDialogHandle> CreateGeneratorDialog(CMorwickDoc &, const ProcedTexData &values) override
  {
    opened.push_back(values);
    auto dialog = std::make_unique<ScriptedGenerator>();
    last = dialog.get();
    return dialog;
  }
  bool RunFilterDialog(ProcedFilterData &data) override
  {
    shown.push_back(data);
    if (!accept) return false;
    data.script = filterScript.c_str();
    data.initScript = initScript.c_str();
    return true;
  }
};

class ProceduralDocumentTest : public DocumentTest
{
protected:
  ScriptedDialogs dialogs;
  void SetUp() override { doc.SetProceduralDialogs(&dialogs); }

  const Picture &Top() const { return *doc.GetLayer(0)->GetPicture(); }
};

TEST_F(ProceduralDocumentTest, GeneratorOpensOnceAndIsRaisedAfterwards)
{
  ASSERT_TRUE(doc.NewDocument());
  EXPECT_TRUE(doc.OnCommand(IdProceduralTexture));
  ASSERT_EQ(dialogs.opened.size(), 1u);
  // An untitled document has no script: the dialog fills in its defaults.
  EXPECT_TRUE(dialogs.opened[0].script.IsEmpty());
  EXPECT_EQ(dialogs.opened[0].width, 0);
  EXPECT_TRUE(doc.IsProceduralDialogOpen());

  doc.OnProceduralTexture();
  EXPECT_EQ(dialogs.opened.size(), 1u);
  EXPECT_EQ(dialogs.last->raised, 1);

  // Closed by the user: the next command opens a new one.
  dialogs.last->open = false;
  doc.OnProceduralTexture();
  EXPECT_EQ(dialogs.opened.size(), 2u);
}

TEST_F(ProceduralDocumentTest, GenerationReplacesTheTextureWithAnUntitledModifiedOne)
{
  std::string path = Write("a.paa", 16, 16);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  ASSERT_GT(doc.LayerCount(), 1);
  doc.OnProceduralTexture();
  host.statusTexts.clear();
  host.selectedFormats.clear();
  int waits = host.waitCursors;

  ASSERT_TRUE(doc.GenerateProcedural(6, 4, DefaultGeneratorScript));
  ASSERT_EQ(doc.LayerCount(), 1);
  const LayerItem &layer = *doc.GetLayer(0);
  EXPECT_EQ(layer.LayerWidth(), 6);
  EXPECT_EQ(layer.LayerHeight(), 4);
  EXPECT_EQ(layer.FullWidth(), 6);
  EXPECT_EQ(layer.FullHeight(), 4);
  EXPECT_EQ(layer.GetName(), RString());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Top().GetPixel(x, y).value, 0xFFFFFFFFu) << x << "," << y;
  EXPECT_STREQ(Top().GetProcedural().Data(), DefaultGeneratorScript);

  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.StoredFileTimeStamp(), 0u);
  EXPECT_EQ(doc.StoredFileSize(), 0);
  EXPECT_FALSE(doc.OnUpdateFileReload());
  // The status bar counts the rows, then returns to its idle text; the new
  // texture's format is selected.
  std::vector<std::string> expected = {"Generating",        "Generating 1 of 4", "Generating 2 of 4",
                                       "Generating 3 of 4", "Generating 4 of 4", "Ready"};
  EXPECT_EQ(host.statusTexts, expected);
  EXPECT_EQ(host.selectedFormats, std::vector<int>{TexFormARGB8888});
  ASSERT_FALSE(host.viewUpdates.empty());
  EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::TopLevel);
  EXPECT_EQ(host.waitCursors, waits + 1);
  EXPECT_EQ(host.waitDepth, 0);
  // The dialog stays open.
  EXPECT_TRUE(doc.IsProceduralDialogOpen());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProceduralDocumentTest, AGeneratedTextureSavedWithItsScriptIsGeneratedOverItsFile)
{
  ASSERT_TRUE(doc.NewDocument());
  const char *script = "r=0.5;\r\ng=0;\r\nb=1;\r\na=1;";
  ASSERT_TRUE(doc.GenerateProcedural(8, 8, script));
  std::string path = dir.File("gen.paa");
  ASSERT_TRUE(doc.DoSave(path.c_str(), true));
  EXPECT_FALSE(doc.IsModified());

  // Reopened, the generator opens on the stored script and size.
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  doc.OnProceduralTexture();
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_STREQ(dialogs.opened[0].script.Data(), script);
  EXPECT_EQ(dialogs.opened[0].width, 8);
  EXPECT_EQ(dialogs.opened[0].height, 8);

  // Generating again keeps the name and the flag: saving writes over it.
  ASSERT_TRUE(doc.GenerateProcedural(4, 4, DefaultGeneratorScript));
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_EQ(doc.GetTitle(), "gen.paa");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 4);
}

TEST_F(ProceduralDocumentTest, AFailedGenerationShowsItsErrorAndChangesNothing)
{
  std::string path = Write("keep.tga", 8, 4);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  Picture before = Top();
  struct
  {
    int width, height;
    const char *script;
    const char *inMessage;
  } cases[] = {
    {8, 8, "r = (;", "in expression r = (;"},
    {8, 8, "r = 1 +* 2;", "in expression r = 1 +* 2;"},
    // A picture of 2^32 pixels cannot be made.
    {65536, 65536, DefaultGeneratorScript, "65536"},
  };
  for (const auto &c : cases)
  {
    host.messages.clear();
    host.statusTexts.clear();
    host.standardError.clear();
    EXPECT_FALSE(doc.GenerateProcedural(c.width, c.height, c.script)) << c.script;
    ASSERT_EQ(host.messages.size(), 1u) << c.script;
    EXPECT_NE(host.messages[0].find("Error"), std::string::npos) << host.messages[0];
    EXPECT_NE(host.messages[0].find(c.inMessage), std::string::npos) << host.messages[0];
    // The error line still reaches standard error.
    EXPECT_NE(host.standardError.find(host.messages[0]), std::string::npos);
    EXPECT_EQ(host.statusTexts.back(), "Ready");
    EXPECT_EQ(host.waitDepth, 0);

    ASSERT_EQ(doc.LayerCount(), 1);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "keep.tga");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(doc.StoredFileTimeStamp(), 0u);
    ASSERT_EQ(Top().Width(), 8);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(Top().GetPixel(x, y), before.GetPixel(x, y));
  }
}

TEST_F(ProceduralDocumentTest, FilterRunsTheAcceptedScriptOnTheFirstLayerAndKeepsIt)
{
  std::string path = Write("f.paa", 8, 8, TexFormARGB8888);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  int layers = doc.LayerCount();
  ASSERT_GT(layers, 1);
  // The filter reads the picture with its stored dynamic range expanded.
  Picture before = Top();
  before.ApplyMaxColor();
  dialogs.filterScript = "c = (color [1,1,1,2]) - (src pixel [u,v])";
  dialogs.initScript = "x = 1";
  EXPECT_TRUE(doc.OnCommand(IdProceduralFilter));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].script.IsEmpty()); // the dialog fills in its default

  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
    {
      PackedColor was = before.GetPixel(x, y), now = Top().GetPixel(x, y);
      ASSERT_EQ(now, PackedColor(255 - was.R8(), 255 - was.G8(), 255 - was.B8(), 255)) << x << "," << y;
    }
  EXPECT_EQ(doc.LayerCount(), layers); // the other layers stay
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_STREQ(doc.LastFilterScript().Data(), dialogs.filterScript.c_str());
  EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::TopLevel);

  // The next run shows the last script and its initialisation text again.
  dialogs.accept = false;
  doc.OnProceduralFilter();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_STREQ(dialogs.shown[1].script.Data(), dialogs.filterScript.c_str());
  EXPECT_STREQ(dialogs.shown[1].initScript.Data(), "x = 1");
}

TEST_F(ProceduralDocumentTest, CancelledOrFailedFilterLeavesThePictureAsItWas)
{
  std::string path = Write("g.tga", 4, 4);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  // A stored dynamic range that the filter would expand first.
  doc.GetLayer(0)->GetPicture()->SetMaxColor(PackedColor(0x80, 0x80, 0x80, 0xFF));
  Picture before = Top();
  auto unchanged = [&] {
    EXPECT_EQ(Top().GetMaxColorRaw(), PackedColor(0x80, 0x80, 0x80, 0xFF));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Top().GetPixel(x, y), before.GetPixel(x, y));
    EXPECT_FALSE(doc.IsModified());
  };

  dialogs.accept = false;
  doc.OnProceduralFilter();
  unchanged();
  EXPECT_TRUE(host.messages.empty());

  dialogs.accept = true;
  dialogs.filterScript = "c = src pixel ;";
  host.viewUpdates.clear();
  doc.OnProceduralFilter();
  unchanged();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("in expression c = src pixel ;"), std::string::npos) << host.messages[0];
  EXPECT_TRUE(host.viewUpdates.empty());
  EXPECT_EQ(host.statusTexts.back(), "Ready");
  // The script is kept for the next run all the same.
  EXPECT_STREQ(doc.LastFilterScript().Data(), "c = src pixel ;");
}


TEST_F(ProceduralDocumentTest, FilterWithoutAPictureOrDialogsDoesNothing)
{
  ASSERT_TRUE(doc.NewDocument());
  doc.OnProceduralFilter();
  EXPECT_TRUE(dialogs.shown.empty());
  // Without a window there are no dialogs to open.
  doc.SetProceduralDialogs(nullptr);
  doc.OnProceduralTexture();
  EXPECT_FALSE(doc.IsProceduralDialogOpen());
}

TEST(GenerationProgress, ShowsTheRowCountedFromOne)
{
  ScriptedViewerHost host;
  CMorwickDoc doc(host);
  GenerationProgressContext context{&host, &doc};
  GenerationProgress(0, 128, &context);
  GenerationProgress(127, 128, &context);
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Generating 1 of 128", "Generating 128 of 128"}));
}
} // namespace

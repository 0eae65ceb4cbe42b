// The view's panes of a big texture built off the window's thread (the
// threshold lowered to every picture here), and the colour lines of a file
// measured on the reader's thread: what is shown at the end is what a build
// and a measure in line show; meanwhile the view keeps its panes and says
// "Busy"; a rebuild asked for meanwhile builds the panes of both, and a stop
// leaves nothing behind.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "img/Picture/textureHints.h"
#include "img/viewer/channelDisplayMode.h"
#include "img/viewer/paneBuild.h"
#include "tests/viewer/documentFixtures.h"
#include "tests/viewer/viewFixtures.h"

namespace
{
// Translucent and varied, so that every mode and the straight copy of a
// premultiplied format show something of their own.
Picture Varied(int w, int h, TexFormat format)
{
  return MakePicture(
    w, h, [](int x, int y) { return PackedColor(x * 9 + 5, y * 7 + 2, (x ^ y) * 5, 40 + ((x + y) * 3 & 0xBF)); },
    format);
}

struct Shown
{
  std::vector<uint32_t> left, right, painted;
  std::vector<std::string> texts;
  std::vector<int> lines;
};

Shown ShownBy(ViewRig &rig)
{
  Shown s;
  const DisplayBitmap &left = rig.view.GetLeftBitmap(), &right = rig.view.GetRightBitmap();
  s.left.assign(left.bits.begin(), left.bits.end());
  s.right.assign(right.bits.begin(), right.bits.end());
  s.painted = rig.Paint();
  for (const ViewText &t : rig.view.Texts()) s.texts.push_back(t.text);
  s.lines.assign(rig.frame.max, rig.frame.max + 3);
  s.lines.insert(s.lines.end(), rig.frame.avg, rig.frame.avg + 3);
  return s;
}

void ExpectSame(const Shown &got, const Shown &want)
{
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.painted, want.painted);
  EXPECT_EQ(got.texts, want.texts);
  EXPECT_EQ(got.lines, want.lines);
}

class PaneBuildTest : public ::testing::Test
{
protected:
  TempDir dir;
  // The view whose panes are built off the thread, and one that builds them
  // in line.
  std::unique_ptr<ViewRig> rig = std::make_unique<ViewRig>();
  ViewRig inLine;

  PaneBuildTest()
  {
    rig->host.postsTasks = true;
    PaneBuild::SetOffThreadPixels(0);
  }
  ~PaneBuildTest() override
  {
    PaneBuild::HoldBuilds(false);
    rig.reset();
    PaneBuild::SetOffThreadPixels(-1);
  }

  static bool Held(int builds) { return WithinTenSeconds([=] { return PaneBuild::HeldBuilds() == builds; }); }
  // Runs the posted tasks as the window's event loop would until the file is
  // in and the panes are built.
  bool RunUntilShown()
  {
    return WithinTenSeconds([&] {
      rig->host.RunPostedTasks();
      return !rig->doc.IsLoading() && !rig->view.IsBuilding();
    });
  }
  // Both views on the same picture, the rig's build held at its start.
  void ShowHeld(const Picture &p)
  {
    inLine.AddLayer(p);
    inLine.view.OnInitialUpdate();
    PaneBuild::HoldBuilds(true);
    rig->AddLayer(p);
    rig->view.OnInitialUpdate();
    ASSERT_TRUE(Held(1));
  }
};

struct ModeCase
{
  int left, right;
  TexFormat format;
};

class PaneBuildModes : public PaneBuildTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(PaneBuildModes, ShowWhatABuildInLineShows)
{
  const ModeCase &c = GetParam();
  for (ViewRig *r : {rig.get(), &inLine})
  {
    r->view.SetLeftMode(c.left);
    r->view.SetRightMode(c.right);
  }
  ShowHeld(Varied(24, 20, c.format));
  // Meanwhile: "Busy", no wait cursor, nothing of the picture drawn yet.
  EXPECT_TRUE(rig->view.IsBuilding());
  EXPECT_EQ(rig->host.statusTexts.back(), "Busy");
  EXPECT_EQ(rig->host.waitDepth, 0);
  EXPECT_TRUE(rig->view.GetLeftBitmap().Empty());
  PaneBuild::HoldBuilds(false);
  ASSERT_TRUE(RunUntilShown());
  EXPECT_EQ(rig->host.statusTexts.back(), "Ready");
  ExpectSame(ShownBy(*rig), ShownBy(inLine));
}

INSTANTIATE_TEST_SUITE_P(Modes, PaneBuildModes,
                         ::testing::Values(ModeCase{ChannelRGBA, ChannelNone, TexFormARGB8888},
                                           ModeCase{ChannelRGB, ChannelAlpha, TexFormARGB8888},
                                           ModeCase{ChannelDXTSectors, ChannelDifference, TexFormDXT5},
                                           ModeCase{ChannelRGBA, ChannelRed, TexFormDXT2},
                                           ModeCase{ChannelRGBCompressed, ChannelDifference, TexFormDXT4}));

TEST_F(PaneBuildTest, ARebuildAskedForMeanwhileBuildsThePanesOfBoth)
{
  Picture p = Varied(16, 12, TexFormARGB8888);
  ShowHeld(p);
  // The right pane asked for while the first build waits: it is stopped, and
  // one build of both panes in the new modes takes its place.
  rig->view.SetRightMode(ChannelDifference);
  rig->view.SetLeftMode(ChannelGreen);
  inLine.view.SetRightMode(ChannelDifference);
  inLine.view.SetLeftMode(ChannelGreen);
  ASSERT_TRUE(Held(1));
  EXPECT_EQ(rig->view.GetRightMode(), ChannelDifference);
  PaneBuild::HoldBuilds(false);
  ASSERT_TRUE(RunUntilShown());
  ExpectSame(ShownBy(*rig), ShownBy(inLine));
}

TEST_F(PaneBuildTest, AStoppedBuildShowsNothingAndAViewEndsDuringOne)
{
  ShowHeld(Varied(16, 12, TexFormARGB8888));
  rig->view.StopBuild();
  EXPECT_FALSE(rig->view.IsBuilding());
  EXPECT_TRUE(Held(0));
  rig->host.RunPostedTasks();
  EXPECT_TRUE(rig->view.GetLeftBitmap().Empty());

  // A view destroyed while its build waits ends it: nothing it posted runs.
  rig->view.OnUpdate();
  ASSERT_TRUE(Held(1));
  auto ended = std::move(rig);
  ended.reset();
  EXPECT_TRUE(Held(0));
}

TEST_F(PaneBuildTest, PanesThroughTheWriterAndPalettesAreBuiltInLine)
{
  // Through the writer: its settings are the process's; a palette picture's
  // colours are expanded by its first measure.
  Picture p8 = Varied(8, 8, TexFormP8);
  p8.Quantize();
  p8.ConvertToPalette();
  p8.FreeArgb();
  ASSERT_TRUE(p8.HasIndices());
  ASSERT_FALSE(p8.HasPixels());
  rig->AddLayer(p8);
  rig->AddLayer(Varied(16, 16, TexFormARGB8888));
  rig->view.OnInitialUpdate();
  EXPECT_FALSE(rig->view.IsBuilding());
  EXPECT_FALSE(rig->view.GetLeftBitmap().Empty());
  rig->view.OnNextLayer();
  EXPECT_TRUE(rig->view.IsBuilding());
  ASSERT_TRUE(RunUntilShown());
  rig->view.SetLeftFormat(TexFormDXT1);
  EXPECT_FALSE(rig->view.IsBuilding());
  EXPECT_FALSE(rig->view.GetLeftBitmap().Empty());
  EXPECT_EQ(rig->view.GetLeftPaneFormat(), TexFormDXT1);
}

// A file opened with the read off the thread: the colour lines of every
// level, measured by the reader, are those of the level read in line.
TEST_F(PaneBuildTest, TheColourLinesOfAFileReadOffTheThreadAreThoseOfAReadInLine)
{
  PaneBuild::SetOffThreadPixels(-1);
  const std::string dxt5 = dir.File("a.paa"), dxt2 = dir.File("b.paa"), png = dir.File("c.png");
  TextureHints hints;
  hints._format = TexFormDXT5;
  ASSERT_EQ(Varied(64, 32, TexFormARGB8888).Save(dxt5.c_str(), &hints), 0);
  hints._format = TexFormDXT2;
  ASSERT_EQ(Varied(32, 32, TexFormARGB8888).Save(dxt2.c_str(), &hints), 0);
  ASSERT_EQ(Varied(20, 10, TexFormARGB8888).Save(png.c_str()), 0);
  for (const std::string &path : {dxt5, dxt2, png})
  {
    SCOPED_TRACE(path);
    ASSERT_TRUE(rig->doc.OpenDocumentFile(path));
    ASSERT_TRUE(RunUntilShown());
    ASSERT_TRUE(inLine.doc.OpenDocumentFile(path));
    ASSERT_EQ(rig->doc.LayerCount(), inLine.doc.LayerCount());
    ASSERT_NE(rig->doc.GetLayer(0)->ReadColors(true), nullptr);
    for (int layer = 0; layer < rig->doc.LayerCount(); ++layer)
    {
      SCOPED_TRACE(layer);
      EXPECT_NE(rig->doc.GetLayer(layer)->ReadColors(layer == 0), nullptr);
      EXPECT_EQ(ShownBy(*rig).lines, ShownBy(inLine).lines);
      rig->view.OnNextLayer();
      inLine.view.OnNextLayer();
    }
  }
}

// The lines of a file's level need no pane: they show while its panes are
// still being built.
TEST_F(PaneBuildTest, TheColourLinesOfAReadFileShowWhileItsPanesAreBuilt)
{
  const std::string dxt2 = dir.File("b.paa");
  TextureHints hints;
  hints._format = TexFormDXT2;
  ASSERT_EQ(Varied(32, 32, TexFormARGB8888).Save(dxt2.c_str(), &hints), 0);
  ASSERT_TRUE(inLine.doc.OpenDocumentFile(dxt2));
  PaneBuild::HoldBuilds(true);
  ASSERT_TRUE(rig->doc.OpenDocumentFile(dxt2));
  ASSERT_TRUE(WithinTenSeconds([&] {
    rig->host.RunPostedTasks();
    return !rig->doc.IsLoading();
  }));
  ASSERT_TRUE(Held(1));
  EXPECT_TRUE(rig->view.GetLeftBitmap().Empty());
  EXPECT_EQ(ShownBy(*rig).lines, ShownBy(inLine).lines);
}

// A solid opaque colour that DXT keeps exactly (565: 16, 32, 8): every
// level's maximum and average is that colour.
TEST_F(PaneBuildTest, TheColourLinesOfASolidTextureAreItsColour)
{
  PaneBuild::SetOffThreadPixels(-1);
  const PackedColor solid(0x84, 0x82, 0x42, 0xFF);
  const std::string dxt5 = dir.File("solid.paa"), png = dir.File("solid.png");
  TextureHints hints;
  hints._format = TexFormDXT5;
  ASSERT_EQ(Uniform(32, 16, solid).Save(dxt5.c_str(), &hints), 0);
  ASSERT_EQ(Uniform(5, 3, solid).Save(png.c_str()), 0);
  const std::vector<int> lines{0x84, 0x82, 0x42, 0x84, 0x82, 0x42};
  for (const std::string &path : {dxt5, png})
  {
    SCOPED_TRACE(path);
    ASSERT_TRUE(rig->doc.OpenDocumentFile(path));
    ASSERT_TRUE(RunUntilShown());
    for (int layer = 0; layer < rig->doc.LayerCount(); ++layer, rig->view.OnNextLayer())
      EXPECT_EQ(ShownBy(*rig).lines, lines) << layer;
  }
}

// A picture changed in place of the one read (a filter, a preview's top
// level) has no read colours: its lines are measured anew.
TEST_F(PaneBuildTest, AChangedPictureHasNoReadColours)
{
  const std::string png = dir.File("c.png");
  ASSERT_EQ(Varied(20, 10, TexFormARGB8888).Save(png.c_str()), 0);
  ASSERT_TRUE(rig->doc.OpenDocumentFile(png));
  ASSERT_TRUE(RunUntilShown());
  LayerItem &top = *rig->doc.GetLayer(0);
  ASSERT_NE(top.ReadColors(true), nullptr);
  top.ReplacePicture(Uniform(20, 10, PackedColor(0x10, 0x20, 0x30, 0xFF)));
  EXPECT_EQ(top.ReadColors(true), nullptr);
  rig->view.OnUpdate();
  ASSERT_TRUE(RunUntilShown());
  EXPECT_EQ(ShownBy(*rig).lines, (std::vector<int>{0x10, 0x20, 0x30, 0x10, 0x20, 0x30}));
}
} // namespace

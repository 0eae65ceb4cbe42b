// Opening files into layers: one layer per mipmap level the file holds.
#include "img/viewer/documentPath.h"
#include "tests/picture/paaWriteParse.h"
#include "tests/viewer/documentFixtures.h"
#include <sys/stat.h>

namespace
{
struct LayerCase
{
  const char *name;
  TexFormat format; // for PAA and PAC
  int width, height;
  int levels; // levels the file holds
};

// PAA and PAC levels are halved while both sides stay even and at least the
// format's smallest side (1 for the 16-bit formats, 4 for DXT).
const LayerCase layerCases[] = {
  {"a.tga", TexFormDefault, 8, 4, 1},
  {"a.png", TexFormDefault, 8, 4, 1},
  {"a.jpg", TexFormDefault, 8, 4, 1},
  {"a.dds", TexFormDefault, 8, 4, 1},
  {"nine.paa", TexFormARGB4444, 256, 256, 9},   // 256 down to 1
  {"four.pac", TexFormARGB1555, 16, 8, 4},      // 16x8, 8x4, 4x2, 2x1
  {"dxt.paa", TexFormDXT1, 32, 16, 3},          // 32x16, 16x8, 8x4
  // Premultiplied DXT3 and DXT5 blocks: the source format is the file's.
  {"dxt2.paa", TexFormDXT2, 32, 16, 3},
  {"dxt4.paa", TexFormDXT4, 32, 16, 3},
  {"ai.paa", TexFormAI88, 16, 16, 5},           // 16 down to 1
  {"p8.pac", TexFormP8, 32, 8, 4},              // 32x8, 16x4, 8x2, 4x1
};

class LayerCount : public DocumentTest, public ::testing::WithParamInterface<LayerCase>
{
};

TEST_P(LayerCount, OneLayerPerLevelInTheFile)
{
  const LayerCase &c = GetParam();
  std::string path = Write(c.name, c.width, c.height, c.format);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  EXPECT_TRUE(host.messages.empty());
  ASSERT_EQ(doc.LayerCount(), c.levels);
  for (int i = 0; i < c.levels; ++i)
  {
    SCOPED_TRACE(i);
    const LayerItem *layer = doc.GetLayer(i);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsFilled());
    ASSERT_NE(layer->GetPicture(), nullptr);
    EXPECT_EQ(layer->GetPicture()->Width(), c.width >> i);
    EXPECT_EQ(layer->GetPicture()->Height(), c.height >> i);
    EXPECT_EQ(layer->LayerWidth(), c.width >> i);
    EXPECT_EQ(layer->LayerHeight(), c.height >> i);
    EXPECT_EQ(layer->FullWidth(), c.width);
    EXPECT_EQ(layer->FullHeight(), c.height);
    EXPECT_EQ(layer->LevelShift(), i);
    EXPECT_EQ(layer->Level(), i);
    EXPECT_STREQ(layer->GetName(), path.c_str());
  }
  EXPECT_EQ(doc.GetLayer(c.levels), nullptr);
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_EQ(doc.GetTitle(), c.name);
  ASSERT_EQ(host.recentFiles.size(), 1u);
  EXPECT_EQ(host.recentFiles[0], path);
  ASSERT_FALSE(host.selectedFormats.empty());
  if (c.format != TexFormDefault)
  {
    EXPECT_EQ(host.selectedFormats.back(), c.format);
  }
  ASSERT_FALSE(host.viewUpdates.empty());
  EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::Opened);
  EXPECT_EQ(host.waitDepth, 0);
  EXPECT_GT(host.waitCursors, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LayerCount, ::testing::ValuesIn(layerCases),
                         [](const auto &info) {
                           std::string n = info.param.name;
                           for (char &ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

// Files whose top level cannot be loaded: one message, one empty layer, and
// the document is that file: its path, title and recent-file entry, its size
// and time stamp as they are on disk (none for a file that is not there or
// not a file), so that no reload is offered until it changes.
struct BrokenCase
{
  const char *name;
  enum { Garbage, Missing, Folder } kind;
};

const BrokenCase brokenCases[] = {
  {"bad.paa", BrokenCase::Garbage}, {"bad.pac", BrokenCase::Garbage}, {"bad.tga", BrokenCase::Garbage},
  {"bad.png", BrokenCase::Garbage}, {"bad.dds", BrokenCase::Garbage}, {"bad.gif", BrokenCase::Garbage},
  {"gone.paa", BrokenCase::Missing}, {"folder.paa", BrokenCase::Folder},
};

class BrokenTopLevel : public DocumentTest, public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(BrokenTopLevel, OneMessageOneEmptyLayerAndTheFailedFileIsTheDocument)
{
  const BrokenCase &c = GetParam();
  std::string good = Write("good.tga");
  ASSERT_TRUE(doc.OpenDocumentFile(good));
  host.messages.clear();
  host.recentFiles.clear();

  std::string path = dir.File(c.name);
  const std::string garbage = "this is not a texture at all, not even close";
  if (c.kind == BrokenCase::Garbage)
  {
    ASSERT_TRUE(WriteFileText(path, garbage));
    ASSERT_TRUE(SetFileTime(path, 1600000000));
  }
  if (c.kind == BrokenCase::Folder)
  {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }

  EXPECT_TRUE(doc.OpenDocumentFile(path));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Error loading file '" + path + "'.");
  ASSERT_EQ(doc.LayerCount(), 1);
  EXPECT_FALSE(doc.GetLayer(0)->IsFilled());
  EXPECT_EQ(doc.GetLayer(0)->GetPicture(), nullptr);
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 0);
  EXPECT_EQ(doc.GetLayer(0)->FullWidth(), 16);
  EXPECT_EQ(doc.GetLayer(0)->GetSourceFormat(), 0);
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_EQ(doc.GetTitle(), c.name);
  EXPECT_EQ(host.recentFiles, std::vector<std::string>{path});
  bool isFile = c.kind == BrokenCase::Garbage;
  EXPECT_EQ(doc.StoredFileSize(), isFile ? static_cast<int>(garbage.size()) : 0);
  EXPECT_EQ(doc.StoredFileTimeStamp(), isFile ? 1600000000u : 0u);
  EXPECT_FALSE(doc.OnUpdateFileReload());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(host.selectedFormats.back(), 0);
  EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::Opened);
  EXPECT_EQ(host.waitDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenTopLevel, ::testing::ValuesIn(brokenCases), [](const auto &info) {
  std::string n = info.param.name;
  for (char &ch : n)
    if (ch == '.') ch = '_';
  return n;
});

// A file cut short inside level 2: levels 0 and 1 open, the open stops there
// without a message, and the document is that file.
TEST_F(DocumentTest, OpenStopsAtALevelCutShort)
{
  std::string path = Write("short.paa", 64, 64, TexFormARGB4444);
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // The OFFS tag holds where each level begins.
  const ParsedPaa paa = ParsePaa(bytes);
  ASSERT_GE(paa.offsPos, 0);
  ASSERT_LT(paa.offsets[2], paa.offsets[3]);
  bytes.resize((paa.offsets[2] + paa.offsets[3]) / 2);
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  ASSERT_TRUE(doc.OpenDocumentFile(path));
  EXPECT_TRUE(host.messages.empty());
  ASSERT_EQ(doc.LayerCount(), 2);
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_NE(doc.GetLayer(i)->GetPicture(), nullptr) << i;
    EXPECT_EQ(doc.GetLayer(i)->LayerWidth(), 64 >> i);
    EXPECT_EQ(doc.GetLayer(i)->Level(), i);
  }
  EXPECT_EQ(doc.GetPathName(), path);
  // Loading all twelve levels keeps only those two as well.
  EXPECT_EQ(doc.LoadAllLevels(path.c_str()), -1);
  EXPECT_EQ(doc.LayerCount(), 2);
}

TEST_F(DocumentTest, LoadAllLevelsLeavesPathStampsViewsAndFrameAlone)
{
  std::string first = Write("first.tga");
  std::string other = Write("other.pac", 16, 8, TexFormARGB1555);
  ASSERT_TRUE(doc.OpenDocumentFile(first));
  size_t updates = host.viewUpdates.size(), formats = host.selectedFormats.size();

  EXPECT_EQ(doc.LoadAllLevels(other.c_str()), -1); // level 11 is not in the file
  ASSERT_EQ(doc.LayerCount(), 4);
  EXPECT_EQ(doc.GetLayer(3)->LayerWidth(), 2);
  EXPECT_EQ(doc.GetLayer(3)->LayerHeight(), 1);
  EXPECT_EQ(doc.GetPathName(), first);
  EXPECT_EQ(doc.StoredFileTimeStamp(), 0u);
  EXPECT_EQ(doc.StoredFileSize(), 0);
  EXPECT_EQ(host.viewUpdates.size(), updates);
  EXPECT_EQ(host.selectedFormats.size(), formats);
}

TEST_F(DocumentTest, GeneratedLayerSharesThePicture)
{
  ASSERT_TRUE(doc.NewDocument());
  Ref<PictureData> generated = new PictureData(PictureOf(GradientShape(8, 2)));
  EXPECT_EQ(doc.AddGeneratedLayer(generated), 0);
  ASSERT_EQ(doc.LayerCount(), 1); // took the empty first layer
  const LayerItem *layer = doc.GetLayer(0);
  EXPECT_EQ(layer->GetPicture(), generated.GetRef());
  EXPECT_TRUE(layer->IsFilled());
  EXPECT_STREQ(layer->GetName(), "");
  EXPECT_EQ(layer->Level(), 0);
  EXPECT_EQ(layer->FullWidth(), 8);
  EXPECT_EQ(layer->FullHeight(), 2);
  // The next one is appended after the filled layer.
  EXPECT_EQ(doc.AddGeneratedLayer(generated), 0);
  EXPECT_EQ(doc.LayerCount(), 2);
  EXPECT_EQ(doc.AddGeneratedLayer(nullptr), -1);
}

TEST(LayerItemTest, SetPictureHoldsADeepCopyUnderTheExactName)
{
  LayerItem layer;
  EXPECT_EQ(layer.GetPicture(), nullptr);
  EXPECT_EQ(layer.FullWidth(), 16);
  EXPECT_EQ(layer.FullHeight(), 16);
  EXPECT_EQ(layer.Level(), -1);
  Picture source = PictureOf(GradientShape(4, 2));
  layer.SetPicture("x.paa", 2, source);
  ASSERT_NE(layer.GetPicture(), nullptr);
  EXPECT_NE(static_cast<Picture *>(layer.GetPicture()), &source);
  EXPECT_EQ(layer.GetPicture()->GetPixel(3, 1), source.GetPixel(3, 1));
  EXPECT_EQ(layer.LayerWidth(), 4);
  EXPECT_EQ(layer.Level(), 2);
  // Another case is another file's name.
  layer.SetPicture("X.paa", 2, source);
  EXPECT_STREQ(layer.GetName(), "X.paa");
  // Clear keeps the picture but the layer no longer holds a level.
  layer.Clear();
  EXPECT_EQ(layer.GetPicture(), nullptr);
  EXPECT_EQ(layer.LayerWidth(), 0);
}

TEST(DocumentPathTest, AbsoluteAndNormalised)
{
  struct
  {
    const char *in, *out;
  } cases[] = {
    {"/a/b/c.paa", "/a/b/c.paa"},       {"/a//b/./c.paa", "/a/b/c.paa"}, {"/a/b/../c.paa", "/a/c.paa"},
    {"/../c.paa", "/c.paa"},            {"\\a\\b\\c.paa", "/a/b/c.paa"}, {"/a/b/", "/a/b"},
    {"/", "/"},
  };
  for (const auto &c : cases) EXPECT_EQ(AbsoluteNormalPath(c.in), c.out) << c.in;
  std::string cwd = AbsoluteNormalPath(".");
  EXPECT_EQ(cwd.front(), '/');
  EXPECT_EQ(AbsoluteNormalPath("x/../y.tga"), (cwd == "/" ? "" : cwd) + "/y.tga");
  EXPECT_EQ(FolderPart("/a/b/c.paa"), "/a/b/");
  EXPECT_EQ(FolderPart("c.paa"), "");
  EXPECT_EQ(FolderPart("a\\c.paa"), "a\\");
}
} // namespace

namespace
{
struct FakeDialog : ProceduralDialogHandle
{
  bool open = true;
  int *destroyed;
  explicit FakeDialog(int *counter) : destroyed(counter) {}
  bool IsOpen() const override { return open; }
  void Destroy() override
  {
    open = false;
    ++*destroyed;
  }
  void BringToTop() override {}
};

TEST_F(DocumentTest, EveryOpenClosesTheGeneratorDialog)
{
  int destroyed = 0;
  EXPECT_FALSE(doc.IsProceduralDialogOpen());
  doc.SetGeneratorDialog(std::make_unique<FakeDialog>(&destroyed));
  EXPECT_TRUE(doc.IsProceduralDialogOpen());
  ASSERT_TRUE(doc.OpenDocumentFile(Write("a.tga")));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(doc.GeneratorDialog(), nullptr);

  // A dialog the user closed is forgotten when the document looks at it.
  auto dialog = std::make_unique<FakeDialog>(&destroyed);
  FakeDialog *raw = dialog.get();
  doc.SetGeneratorDialog(std::move(dialog));
  raw->open = false;
  EXPECT_FALSE(doc.IsProceduralDialogOpen());
  EXPECT_EQ(doc.GeneratorDialog(), nullptr);
  EXPECT_EQ(destroyed, 1);
}
} // namespace

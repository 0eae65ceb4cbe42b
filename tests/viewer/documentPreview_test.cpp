// Mipmap previews: the chain from the first layer, each level halved from
// the unfiltered one before and shown with the preview kind's filter.
#include "img/Picture/pixelFormats.h"
#include "img/Picture/textureHints.h"
#include "essentials/Strings/pathNames.h"
#include "tests/viewer/documentFixtures.h"

namespace
{
TEST_F(DocumentTest, PreviewLayerCounts)
{
  struct
  {
    int width, height, previews;
  } cases[] = {
    {4, 4, 1},     // one preview of 2 by 2
    {2, 2, 0},     // none
    {256, 256, 7}, // 128 down to 2 by 2
    {16, 4, 1},    // the smaller side ends the chain
    {8, 1, 0},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    std::string path = Write("p.tga", c.width, c.height);
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    host.statusTexts.clear();
    host.viewUpdates.clear();
    doc.PreviewMipmaps(MipmapPreviewDefault);
    ASSERT_EQ(doc.LayerCount(), 1 + c.previews);
    for (int i = 1; i <= c.previews; ++i)
    {
      const LayerItem *layer = doc.GetLayer(i);
      EXPECT_TRUE(layer->IsFilled());
      EXPECT_EQ(layer->LayerWidth(), c.width >> i);
      EXPECT_EQ(layer->LayerHeight(), c.height >> i);
      EXPECT_EQ(layer->FullWidth(), c.width);
      EXPECT_EQ(layer->FullHeight(), c.height);
      EXPECT_EQ(layer->LevelShift(), i);
      EXPECT_STREQ(layer->GetName(), "");
    }
    EXPECT_EQ(host.statusTexts, std::vector<std::string>({"Busy"}));
    EXPECT_EQ(host.viewUpdates, std::vector<ViewerHost::ViewUpdate>({ViewerHost::ViewUpdate::Changed}));
    EXPECT_EQ(host.waitDepth, 0);
  }
}

TEST_F(DocumentTest, PreviewReplacesTheFileLevelsAfterTheFirst)
{
  std::string path = Write("nine.paa", 64, 64, TexFormARGB4444);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  ASSERT_EQ(doc.LayerCount(), 7);
  doc.PreviewMipmaps(MipmapPreviewHints);
  ASSERT_EQ(doc.LayerCount(), 6); // 32 down to 2
  EXPECT_EQ(doc.GetLayer(5)->LayerWidth(), 2);
}

// A preview layer is what the PAA writer writes for that level, before the
// level's pixel format: so writing the source with the same hints as
// ARGB4444 and reading level i back equals the preview of level i packed
// to ARGB4444 and widened again.
struct KindCase
{
  MipmapPreviewKind kind;
  TexMipmapFilter filter;
};

class PreviewMatchesWriter : public DocumentTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(PreviewMatchesWriter, LevelByLevel)
{
  const KindCase &c = GetParam();
  SourceShape shape = GradientShape(64, 32);
  for (size_t i = 0; i < shape.pixels.size(); ++i) // alpha that varies, for the alpha filters
    shape.pixels[i] = PackedColor(shape.pixels[i].R8(), shape.pixels[i].G8(), shape.pixels[i].B8(), 255 - int(i % 7) * 20);
  std::string source = dir.File("src.tga");
  ASSERT_TRUE(WriteTexture(source, shape));

  TextureHints hints = DefaultTextureHints;
  hints._mipmapFilter = c.filter;
  hints._format = TexFormARGB4444;
  std::string written = dir.File("written.paa");
  Picture pic;
  ASSERT_EQ(pic.Load(source.c_str(), 0), 0);
  ASSERT_EQ(pic.Save(written.c_str(), &hints), 0);

  ASSERT_TRUE(doc.OpenDocumentFile(source));
  doc.PreviewMipmaps(c.kind);
  ASSERT_EQ(doc.LayerCount(), 5); // 64x32 down to 4x2
  for (int level = 0; level < doc.LayerCount(); ++level)
  {
    SCOPED_TRACE(level);
    Picture fromFile;
    ASSERT_EQ(fromFile.Load(written.c_str(), level), 0);
    const PictureData *preview = doc.GetLayer(level)->GetPicture();
    ASSERT_EQ(fromFile.Width(), preview->Width());
    ASSERT_EQ(fromFile.Height(), preview->Height());
    int differing = 0;
    for (int y = 0; y < preview->Height(); ++y)
      for (int x = 0; x < preview->Width(); ++x)
      {
        PackedColor packed = Argb4444ToArgb8888(Argb8888ToArgb4444(preview->GetPixel(x, y)));
        if (packed != fromFile.GetPixel(x, y)) ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

const KindCase kindCases[] = {
  {MipmapPreviewDefault, TexMipDefault},
  {MipmapPreviewFadeOut, TexMipFadeOut},
  {MipmapPreviewNormalMap, TexMipNormalizeNormalMap},
  {MipmapPreviewNormalMapFade, TexMipNormalizeNormalMapFade},
  {MipmapPreviewAlphaNoise, TexMipAlphaNoise},
  {MipmapPreviewNormalMapNoise, TexMipNormalizeNormalMapNoise},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PreviewMatchesWriter, ::testing::ValuesIn(kindCases));

TEST_F(DocumentTest, FadeOutPreviewFadesTheSmallLevels)
{
  // A white 64x64 texture: at 64 the fade factor is 0.8, so 255 becomes
  // (52429 * 255 + 13107 * 128) >> 16 = 229 in every channel; at 32 the
  // factor is 0.75: (49152 * 255 + 16384 * 128) >> 16 = 223.
  SourceShape white{"white", 64, 64, std::vector<PackedColor>(64 * 64, PackedWhite)};
  std::string path = dir.File("white.tga");
  ASSERT_TRUE(WriteTexture(path, white));
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  doc.PreviewMipmaps(MipmapPreviewFadeOut);
  ASSERT_EQ(doc.LayerCount(), 6);
  EXPECT_EQ(doc.GetLayer(0)->GetPicture()->GetPixel(10, 10), PackedColor(229, 229, 229, 229));
  EXPECT_EQ(doc.GetLayer(1)->GetPicture()->GetPixel(5, 5), PackedColor(223, 223, 223, 223));
  // Kind 4 puts the default filter back: nothing fades. (The faded top
  // level changed the document: opening the file again asks first.)
  host.questionAnswers.push_back(ViewerHost::Answer::No);
  ASSERT_TRUE(doc.OpenDocumentFile(path));
  doc.PreviewMipmaps(MipmapPreviewDefault);
  EXPECT_EQ(doc.GetLayer(0)->GetPicture()->GetPixel(10, 10), PackedWhite);
  EXPECT_EQ(doc.GetLayer(1)->GetPicture()->GetPixel(5, 5), PackedWhite);
}

// The pixels of every layer, as the document holds them.
std::vector<std::vector<PackedColor>> LayerPixels(const CMorwickDoc &doc)
{
  std::vector<std::vector<PackedColor>> layers;
  for (int i = 0; i < doc.LayerCount(); ++i)
  {
    const PictureData *pic = doc.GetLayer(i)->GetPicture();
    std::vector<PackedColor> pixels;
    for (int y = 0; pic && y < pic->Height(); ++y)
      for (int x = 0; x < pic->Width(); ++x) pixels.push_back(pic->GetPixel(x, y));
    layers.push_back(pixels);
  }
  return layers;
}

// A preview that changed the shown top level changed the document: it is
// marked modified (the title says so), closing asks, and Ctrl+S writes the
// top level shown. One that left the top level as it was leaves the document
// unmodified, Ctrl+S leaves the file with its own levels as it is, and
// Reload brings those levels back.
TEST_F(DocumentTest, APreviewChangesTheDocumentOnlyWhereItChangedTheTopLevel)
{
  const struct
  {
    const char *what, *name;
    TexFormat format;
    MipmapPreviewKind kind;
    bool changes;
  } cases[] = {
    {"DXT1 with its mipmaps, default filter", "mips.paa", TexFormDXT1, MipmapPreviewDefault, false},
    {"DXT1 with its mipmaps, the hints' filter", "mips.paa", TexFormDXT1, MipmapPreviewHints, false},
    {"DXT1 with its mipmaps, fading", "mips.paa", TexFormDXT1, MipmapPreviewFadeOut, true},
    {"colour TGA, default filter", "colour.tga", TexFormDefault, MipmapPreviewDefault, false},
    {"colour TGA as a normal map", "colour.tga", TexFormDefault, MipmapPreviewNormalMap, true},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    CMorwickDoc document(host);
    const std::string path = Write(c.name, 64, 64, c.format);
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_TRUE(document.OpenDocumentFile(path));
    const auto fileLevels = LayerPixels(document);
    host.titles.clear();
    host.questions.clear();

    document.PreviewMipmaps(c.kind);
    ASSERT_EQ(document.LayerCount(), 6); // 64 down to 2
    EXPECT_EQ(document.IsModified(), c.changes);
    const std::vector<std::string> titles = {std::string(c.name) + "*"};
    EXPECT_EQ(host.titles, c.changes ? titles : std::vector<std::string>{});
    // Closing asks (and Cancel keeps the document) only after a change.
    host.questionAnswers = {ViewerHost::Answer::Cancel};
    EXPECT_EQ(document.SaveModified(), !c.changes);
    EXPECT_EQ(host.questions.size(), c.changes ? 1u : 0u);
    host.questionAnswers.clear();
    // The layers are no longer the file's: Reload is offered.
    EXPECT_TRUE(document.OnUpdateFileReload());

    Picture shown(*document.GetLayer(0)->GetPicture());
    document.OnFileSave();
    if (c.changes)
    {
      // What saving the shown top level writes.
      const std::string expected = dir.File(std::string("expected") + GetFileNameExtension(c.name));
      ASSERT_GE(Picture(shown).Save(expected.c_str()), 0);
      EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(expected));
      EXPECT_FALSE(document.IsModified());
      EXPECT_EQ(host.titles.back(), c.name);
      EXPECT_FALSE(document.OnUpdateFileReload());
      continue;
    }
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(document.LayerCount(), 6);
    document.OnFileReload();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(LayerPixels(document), fileLevels);
    EXPECT_FALSE(document.OnUpdateFileReload());
  }
}

TEST_F(DocumentTest, PreviewWithoutAPictureOnlyCutsTheLayers)
{
  doc.PreviewMipmaps(MipmapPreviewDefault); // no layers at all
  EXPECT_EQ(doc.LayerCount(), 0);
  ASSERT_TRUE(doc.NewDocument());
  // Nothing happens: no "Busy" left in the status bar, no view update.
  const size_t statuses = host.statusTexts.size(), updates = host.viewUpdates.size();
  doc.PreviewMipmaps(MipmapPreviewFadeOut);
  EXPECT_EQ(doc.LayerCount(), 1);
  EXPECT_EQ(doc.GetLayer(0)->GetPicture(), nullptr);
  EXPECT_EQ(host.statusTexts.size(), statuses);
  EXPECT_EQ(host.viewUpdates.size(), updates);
  EXPECT_FALSE(doc.OnUpdateFileReload());
}
} // namespace

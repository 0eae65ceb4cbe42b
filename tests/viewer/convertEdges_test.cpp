// Command lines and sources at the edges of the converter, through RunMorwick.
#include "img/Picture/picture.h"
#include "tests/picture/paaWriteParse.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
class ConvertEdges : public ::testing::Test
{
protected:
  TempDir dir;
  RegistrySandbox registry{dir.Path()};
  std::string src;

  void SetUp() override
  {
    UseEmptyConvertConfig(dir, registry);
    src = dir.File("soft4.tga");
    ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("soft4"), src));
  }
};

TEST_F(ConvertEdges, WhichPairIsConverted)
{
  // A third path refuses the whole line: nothing is converted.
  const std::string refusal = "--convert takes one source and one destination; also given: ";
  ConvertOutcome o = RunMorwickArgs({"--convert", src, dir.File("b.png"), dir.File("c.tga")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, refusal + dir.File("c.tga") + "\n");
  EXPECT_FALSE(FileExists(dir.File("b.png")));
  EXPECT_FALSE(FileExists(dir.File("c.tga")));
  // So does a second switch with paths after it.
  o = RunMorwickArgs({"/-CONVERT", dir.File("missing.tga"), dir.File("d.tga"), "--convert", src, dir.File("e.tga")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, refusal + src + ", " + dir.File("e.tga") + "\n");
  EXPECT_FALSE(FileExists(dir.File("d.tga")));
  EXPECT_FALSE(FileExists(dir.File("e.tga")));
  // Flags between the paths are skipped.
  o = RunMorwickArgs({"--convert", "-x", src, "--verbose", dir.File("f.tga")});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(FileExists(dir.File("f.tga")));
  // A single dash is not the switch: nothing is converted.
  o = RunMorwickArgs({"-convert", src, dir.File("g.tga")});
  EXPECT_EQ(o.status, 1);
  EXPECT_FALSE(FileExists(dir.File("g.tga")));
}

TEST_F(ConvertEdges, TransparentBuiltIn)
{
  ConvertOutcome o = RunMorwickArgs({"--convert", "#Transparent#", dir.File("t.tga")});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.stderrText, "");
  Picture back;
  ASSERT_EQ(back.Load(dir.File("t.tga").c_str(), 0), 0);
  EXPECT_EQ(back.Width(), 8);
  EXPECT_EQ(back.Height(), 8);
  EXPECT_EQ(PixelsOf(back), std::vector<PackedColor>(64, PackedColor(0u)));

  o = RunMorwickArgs({"--convert", "#transparent#", dir.File("t.paa")});
  EXPECT_EQ(o.status, 0);
  ParsedPaa parsed = ParsePaa(ReadFileBytes(dir.File("t.paa")));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.typeWord, 0xFF01);
  EXPECT_EQ(parsed.TagWord("FLAG"), 2u);
  ASSERT_EQ(back.Load(dir.File("t.paa").c_str(), 0), 0);
  EXPECT_TRUE(AlphaOnOff(PixelsOf(back)));
  for (PackedColor c : PixelsOf(back)) EXPECT_EQ(c.A8(), 0);
}

TEST_F(ConvertEdges, SourcesThatLoadNothing)
{
  // A PAA whose level list is empty loads with result 1 and no pixels.
  std::string empty = dir.File("empty.paa");
  ByteBuilder b;
  b.U16(0x4444).U16(0);       // type word, empty palette
  b.U16(0).U16(0).U16(0);     // end of the level list
  WriteFileBytes(empty, b.bytes);
  Picture probe;
  EXPECT_EQ(probe.Load(empty.c_str(), 0), 1);
  // A directory named like a texture.
  std::string folder = dir.File("folder.png");
  mkdir(folder.c_str(), 0755);
  for (const std::string &source : {empty, folder})
  {
    SCOPED_TRACE(source);
    std::string dst = dir.File("never.tga");
    ConvertOutcome o = RunMorwickArgs({"--convert", source, dst});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.stderrText, "Error while loading " + source + "\n");
    EXPECT_FALSE(FileExists(dst));
  }
}

TEST_F(ConvertEdges, DestinationNames)
{
  // Converting a file onto itself rewrites it with the same pixels.
  std::string self = dir.File("self.tga");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), self));
  std::vector<unsigned char> before = ReadFileBytes(self);
  ConvertOutcome o = RunMorwickArgs({"--convert", self, self});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(ReadFileBytes(self), before);
  std::string selfPaa = dir.File("self.paa");
  ASSERT_EQ(RunMorwickArgs({"--convert", self, selfPaa}).status, 0);
  Picture first;
  ASSERT_EQ(first.Load(selfPaa.c_str(), 0), 0);
  o = RunMorwickArgs({"--convert", selfPaa, selfPaa});
  EXPECT_EQ(o.status, 0);
  Picture second;
  ASSERT_EQ(second.Load(selfPaa.c_str(), 0), 0);
  EXPECT_LE(CompareToPixels(second, PixelsOf(first)).rgb, 16);

  // The extension is that of the file name, not of a folder.
  std::string folder = dir.File("sub.paa");
  mkdir(folder.c_str(), 0755);
  std::string noExt = folder + "/plain";
  o = RunMorwickArgs({"--convert", src, noExt});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while saving " + noExt + "\n");
  EXPECT_FALSE(FileExists(noExt));
  std::string inFolder = folder + "/x.png";
  o = RunMorwickArgs({"--convert", src, inFolder});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(FileExists(inFolder));
}
} // namespace

namespace
{
// A backslash separates folders in every source and destination name: each
// extension read from p\s.EXT and written to p\d.EXT lands in the folder p,
// and no file takes the backslash into its name.
TEST_F(ConvertEdges, BackslashSeparatesFoldersForEveryFormat)
{
  std::filesystem::create_directory(dir.File("p"));
  const SourceShape &shape = ShapeNamed("cut64");
  std::vector<std::string> sources;
  for (SourceKind kind : {SourceKind::Tga, SourceKind::Png, SourceKind::Jpg, SourceKind::Dds})
  {
    sources.push_back(std::string("s") + Extension(kind));
    ASSERT_TRUE(WriteSource(kind, shape, dir.File("p/" + sources.back())));
  }
  for (const char *written : {"s.paa", "s.pac"})
  {
    sources.push_back(written);
    ASSERT_EQ(RunConvert(dir.File("p/s.tga"), dir.File(std::string("p/") + written)).status, 0);
  }
  for (const std::string &source : sources)
    for (const char *extension : {".tga", ".png", ".paa", ".pac"})
    {
      std::string name = "d_" + source.substr(2) + extension;
      SCOPED_TRACE(source + " -> " + name);
      ConvertOutcome o = RunConvert(dir.File("p\\" + source), dir.File("p\\" + name));
      EXPECT_EQ(o.status, 0) << o.stderrText;
      Picture back;
      ASSERT_EQ(back.Load(dir.File("p/" + name).c_str(), 0), 0);
      EXPECT_EQ(back.Width(), shape.width);
      EXPECT_EQ(back.Height(), shape.height);
      // Read back through the backslash as well.
      Picture again;
      EXPECT_EQ(again.Load(dir.File("p\\" + name).c_str(), 0), 0);
    }
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}
} // namespace

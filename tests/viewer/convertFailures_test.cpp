// Conversions that cannot load or save: the exit status, the one line on
// standard error, and an existing destination that stays as it was.
#include "essentials/Memory/largeBlocks.h"
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ConvertFailures : public ::testing::Test
{
protected:
  TempDir dir;
  RegistrySandbox registry{dir.Path()};
  std::string cut64; // a good 64 x 32 source

  void SetUp() override
  {
    UseEmptyConvertConfig(dir, registry);
    cut64 = dir.File("cut64.tga");
    ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), cut64));
  }

  std::set<std::string> FileNames() const
  {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    return names;
  }
};

const std::vector<unsigned char> OldBytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

TEST_F(ConvertFailures, LoadFailuresKeepTheDestination)
{
  std::string png = dir.File("cut.png");
  ASSERT_TRUE(WriteSource(SourceKind::Png, ShapeNamed("cut64"), png));
  std::vector<unsigned char> pngBytes = ReadFileBytes(png);
  std::string truncatedPng = dir.File("truncated.png");
  WriteFileBytes(truncatedPng, std::vector<unsigned char>(pngBytes.begin(), pngBytes.begin() + 40));
  std::string cutPng = dir.File("cutdata.png"); // ends inside the image data
  WriteFileBytes(cutPng, std::vector<unsigned char>(pngBytes.begin(), pngBytes.begin() + pngBytes.size() * 6 / 10));
  std::string oddJpg = dir.File("odd.jpg");
  ASSERT_TRUE(WriteSource(SourceKind::Jpg, ShapeNamed("odd7x3"), oddJpg));
  std::string cutJpg = dir.File("cut.jpg"); // ends 40 bytes into its scan
  {
    std::string whole = dir.File("whole.jpg");
    ASSERT_TRUE(WriteSource(SourceKind::Jpg, ShapeNamed("cut64"), whole));
    std::vector<unsigned char> b = ReadFileBytes(whole);
    size_t scan = 0; // the start-of-scan marker FF DA
    while (scan + 1 < b.size() && !(b[scan] == 0xFF && b[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 100, b.size());
    WriteFileBytes(cutJpg, std::vector<unsigned char>(b.begin(), b.begin() + scan + 40));
  }
  std::string dds16 = dir.File("rgb16.dds");
  {
    ByteBuilder b;
    b.Str("DDS ").U32(124).U32(0x100F).U32(4).U32(4).U32(8).U32(0).U32(0);
    for (int i = 0; i < 11; ++i) b.U32(0);
    b.U32(32).U32(0x40).U32(0).U32(16).U32(0xF800).U32(0x7E0).U32(0x1F).U32(0);
    b.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    for (int i = 0; i < 16; ++i) b.U16(0xFFFF);
    WriteFileBytes(dds16, b.bytes);
  }
  std::string notPaa = dir.File("text.paa");
  WriteFileText(notPaa, "this is no texture");
  std::string truncatedPaa = dir.File("truncated.paa");
  {
    Picture pic;
    ASSERT_EQ(pic.Load(cut64.c_str(), 0), 0);
    std::string whole = dir.File("whole.paa");
    ASSERT_EQ(pic.Save(whole.c_str()), 0);
    std::vector<unsigned char> b = ReadFileBytes(whole);
    WriteFileBytes(truncatedPaa, std::vector<unsigned char>(b.begin(), b.begin() + 200));
  }

  struct Case
  {
    std::string source, destination;
  } cases[] = {
    {dir.File("missing.tga"), dir.File("a.tga")},
    {truncatedPng, dir.File("b.paa")},
    {cutPng, dir.File("b2.paa")},
    {oddJpg, dir.File("c.png")},
    {cutJpg, dir.File("c2.png")},
    {dds16, dir.File("d.tga")},
    {notPaa, dir.File("e.tga")},
    {truncatedPaa, dir.File("f.png")},
    {dir.File("noextension"), dir.File("g.pac")},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.source + " -> " + c.destination);
    WriteFileBytes(c.destination, OldBytes);
    ConvertOutcome o = RunConvert(c.source, c.destination);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.stderrText, "Error while loading " + c.source + "\n");
    EXPECT_EQ(ReadFileBytes(c.destination), OldBytes);
  }
}

TEST_F(ConvertFailures, RefusedAndCutShortSavesKeepTheDestination)
{
  struct Case
  {
    std::string name;
    unsigned long long sizeLimit; // 0: none
  } cases[] = {
    {"out.jpg", 0}, {"out.JPG", 0}, {"out.bmp", 0}, {"out.dds", 0}, {"out", 0},
    {"cut.tga", 100}, {"cut.png", 100}, {"cut.paa", 100}, {"cut.pac", 100},
  };
  for (const Case &c : cases)
  {
    std::string dst = dir.File(c.name);
    SCOPED_TRACE(dst);
    WriteFileBytes(dst, OldBytes);
    std::set<std::string> before = FileNames();
    ConvertOutcome o;
    if (c.sizeLimit)
    {
      FileSizeLimit limit(c.sizeLimit);
      o = RunConvert(cut64, dst);
    }
    else o = RunConvert(cut64, dst);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.stderrText, "Error while saving " + dst + "\n");
    EXPECT_EQ(ReadFileBytes(dst), OldBytes);
    EXPECT_EQ(FileNames(), before); // no temporary file left behind
  }
}

TEST_F(ConvertFailures, ExtensionsIgnoreCase)
{
  std::string src = dir.File("UPPER.TGA");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("soft64"), src));
  const char *destinations[] = {"x.PNG", "x.Tga", "x.PAA", "x.PaC"};
  for (const char *name : destinations)
  {
    std::string dst = dir.File(name);
    SCOPED_TRACE(dst);
    ConvertOutcome o = RunConvert(src, dst);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.stderrText, "");
    Picture back;
    EXPECT_EQ(back.Load(dst.c_str(), 0), 0);
    EXPECT_EQ(back.Width(), 64);
  }
  EXPECT_EQ(FirstWord(dir.File("x.PAA")), 0xFF05); // graded alpha in a PAA
  EXPECT_EQ(FirstWord(dir.File("x.PaC")), 0xFF01); // any alpha in a PAC
}
} // namespace

// A conversion that runs out of memory fails with its one line and exit 1,
// never an abort, and keeps the destination. The source is a 1 MB run-length
// P8 file of 8192 x 8192 pixels: its 64 MB of indices load within 200 MB of
// headroom, its 256 MB of pixels do not; within 100 MB not even the indices
// (read, then copied into the picture) do.
TEST_F(ConvertFailures, OutOfMemoryFailsTheConversion)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  std::string pac = dir.File("huge.pac");
  {
    ByteBuilder b;
    b.U16(2).U24(0x112233).U24(0x445566); // palette
    const int side = 8192;
    const int records = side * (side / 128); // each repeats one index 128 times
    b.U16(side).U16(side).U24(static_cast<uint32_t>(records * 2));
    b.bytes.reserve(b.bytes.size() + static_cast<size_t>(records) * 2 + 6);
    for (int i = 0; i < records; ++i) b.U8(0xFF).U8(static_cast<uint8_t>(i & 1));
    b.U16(0).U16(0).U16(0);
    ASSERT_TRUE(WriteFileBytes(pac, b.bytes));
  }
  const unsigned long long MB = 1ull << 20;
  struct Case
  {
    unsigned long long headroom;
    std::string destination, message;
  } cases[] = {
    {200 * MB, dir.File("out.paa"), "Error while saving " + dir.File("out.paa") + "\n"},
    {200 * MB, dir.File("out.png"), "Error while saving " + dir.File("out.png") + "\n"},
    {100 * MB, dir.File("out.tga"), "Error while loading " + pac + "\n"},
  };
  // Each case on the heap as it is and as the program sets it for a
  // conversion.
  for (bool oneJobHeap : {false, true})
    for (const Case &c : cases)
    {
      SCOPED_TRACE(c.destination + (oneJobHeap ? " (one-job heap)" : ""));
      WriteFileBytes(c.destination, OldBytes);
      std::string errFile = dir.File("child.err");
      int status = RunWithMemoryLimit(c.headroom, [&] {
        if (oneJobHeap) KeepHeapForOneJob();
        ConvertOutcome o = RunConvert(pac, c.destination);
        WriteFileText(errFile, o.stderrText);
        return o.status;
      });
      EXPECT_EQ(status, 1);
      std::vector<unsigned char> err = ReadFileBytes(errFile);
      EXPECT_EQ(std::string(err.begin(), err.end()), c.message);
      EXPECT_EQ(ReadFileBytes(c.destination), OldBytes);
      std::remove(errFile.c_str());
    }
}

namespace
{
TEST_F(ConvertFailures, AFifoSourceIsRefusedAtOnce)
{
  alarm(30); // a reader that waits for a writer ends the test by SIGALRM
  for (const char *ext : {".tga", ".png", ".jpg", ".paa", ".pac", ".dds"})
  {
    std::string fifo = dir.File(std::string("f") + ext);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string dst = dir.File("o.png");
    ConvertOutcome o = RunConvert(fifo, dst);
    EXPECT_EQ(o.status, 1) << fifo;
    EXPECT_EQ(o.stderrText, "Error while loading " + fifo + "\n");
    EXPECT_FALSE(FileExists(dst));
  }
  alarm(0);
}
} // namespace

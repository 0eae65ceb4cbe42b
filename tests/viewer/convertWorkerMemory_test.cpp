// Memory that runs out on a worker thread of a conversion (an encoder, the
// packer, the header, the decoder) fails that conversion as it does on the
// main thread: exit 1 with its one line, the destination as it was and no
// temporary left, never an abort. The converter runs as a program of its
// own, with a shim preloaded that refuses one large block of a worker.
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace
{
const std::vector<unsigned char> OldBytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

// 1024 x 1024, so that a PNG source is decoded on a thread of its own while
// it is encoded: with cut-out alpha (DXT1, made through the alpha pre-pass
// on every encoder) or graded alpha (DXT5).
SourceShape LargeShape(bool graded)
{
  SourceShape s;
  s.name = graded ? "graded" : "cut";
  s.width = s.height = 1024;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
    {
      const int alpha = graded ? (x + y) & 0xFF : (x / 32 + y / 32) % 3 == 0 ? 0 : 255;
      s.pixels.push_back(PackedColor(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, alpha));
    }
  return s;
}

std::set<std::string> FileNames(const fs::path &folder)
{
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}
} // namespace

// Each of the first large blocks of the worker threads refused in turn, one
// a run: the conversion ends either cleanly failed or (where a fallback
// takes the refusal: the decoder's library, a level stored unpacked) done.
// On the DXT1 roads an encoder's strip is among them, which fails the save.
TEST(ConvertWorkerMemory, RunningOutOnAWorkerFailsTheConversionCleanly)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "the shim cannot be preloaded under a sanitizer";
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "on one core a conversion has no worker threads";
  TempDir dir;
  RegistrySandbox registry{dir.Path()};
  UseEmptyConvertConfig(dir, registry);
  const fs::path out = dir.File("out");
  fs::create_directory(out);
  for (bool graded : {false, true})
  {
    const SourceShape shape = LargeShape(graded);
    for (SourceKind kind : {SourceKind::Png, SourceKind::Tga})
    {
      const std::string source = dir.File(shape.name + Extension(kind));
      ASSERT_TRUE(WriteSource(kind, shape, source));
      const std::string name = shape.name + std::string(Extension(kind)) + ".paa";
      const std::string destination = (out / name).string();
      int savesFailed = 0;
      for (int refused = 1; refused <= 8; ++refused)
      {
        SCOPED_TRACE(source + ", worker block " + std::to_string(refused) + " refused");
        WriteFileBytes(destination, OldBytes);
        Child run = RunChild(BuiltProgram(), {"--convert", source, destination}, dir.Path(),
                             {{"LD_PRELOAD", FAIL_WORKER_MALLOC_SHIM},
                              {"MORWICK_FAIL_WORKER_MALLOC", "16384:" + std::to_string(refused)}});
        ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
        EXPECT_EQ(FileNames(out), std::set<std::string>{name});
        if (run.status == 0)
        {
          EXPECT_EQ(run.stderrText, "");
          EXPECT_EQ(FirstWord(destination), graded ? 0xFF05 : 0xFF01);
          continue;
        }
        EXPECT_EQ(run.status, 1);
        savesFailed += run.stderrText == "Error while saving " + destination + "\n";
        EXPECT_TRUE(run.stderrText == "Error while saving " + destination + "\n" ||
                    run.stderrText == "Error while loading " + source + "\n")
          << run.stderrText;
        EXPECT_EQ(ReadFileBytes(destination), OldBytes);
      }
      if (!graded)
      {
        EXPECT_GT(savesFailed, 0) << source;
      }
      fs::remove(destination);
    }
  }
}

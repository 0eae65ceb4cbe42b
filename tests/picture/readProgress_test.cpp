// A read of a picture file with someone listening: it reports how far it has
// come as it goes, reads what a read without a listener reads, and ends
// failing soon after the listener says stop, doing nothing past that point.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "img/Picture/pictureLevels.h"
#include "img/Picture/readProgress.h"
#include "img/Picture/textureHints.h"
#include "tests/picture/jpegFixture.h"
#include "tests/picture/paawriteTestUtil.h"
#include "tests/picture/pngFixture.h"
#include "tests/support/testSupport.h"

namespace
{
constexpr int Levels = 12;

// Every step heard; says stop at the first step past stopPast of the total
// (and at every step after it).
struct Listener : ReadProgress
{
  double stopPast = 2; // never
  struct Heard
  {
    int64_t done, total;
    bool answer;
  };
  std::vector<Heard> steps;
  bool Step(int64_t done, int64_t total) override
  {
    bool stopped = !steps.empty() && !steps.back().answer;
    bool answer = !stopped && static_cast<double>(done) <= stopPast * static_cast<double>(total);
    steps.push_back({done, total, answer});
    return answer;
  }
};

// Colour and alpha graded over the picture, with some grain.
Picture Source(int w, int h)
{
  uint32_t seed = 11;
  return MakePictureBy(w, h, [&](int x, int y) {
    seed = seed * 1664525u + 1013904223u;
    const int g = static_cast<int>(seed >> 28);
    return PackedColor((x * 255 / w + g) & 255, (y * 255 / h) & 255, (x ^ y) & 255, (x * 5 + y * 3) & 255);
  });
}

bool SavedAs(const std::string &path, int w, int h, TexFormat format)
{
  TextureHints hints;
  hints._format = format;
  hints._enableDynRange = false;
  return Source(w, h).Save(path.c_str(), format == TexFormDefault ? nullptr : &hints) == 0;
}

// Source(w, h) as an Adam7-interlaced PNG, which libpng writes.
bool InterlacedPngSaved(const std::string &path, int w, int h)
{
  const Picture source = Source(w, h);
  PngFixture png = PngFixtureOf(w, h, PNG_COLOR_TYPE_RGB_ALPHA, [&](int x, int y) { return source.GetPixel(x, y); });
  png.interlaced = true;
  return png.Write(path);
}

bool JpegSaved(const std::string &path, int w, int h, bool progressive = false)
{
  std::vector<unsigned char> samples(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 7 % 251);
  JpegFixtureOptions options;
  options.progressive = progressive;
  return WriteJpegFixture(path, w, h, 3, samples, options);
}

bool SameLevel(const LoadedLevel &a, const LoadedLevel &b)
{
  const Picture &p = a.picture, &q = b.picture;
  if (a.result != b.result || p.Width() != q.Width() || p.Height() != q.Height() || p.GetFormat() != q.GetFormat())
    return false;
  const size_t n = static_cast<size_t>(p.Width()) * static_cast<size_t>(p.Height());
  if (p.HasPixels() != q.HasPixels() || p.HasIndices() != q.HasIndices()) return false;
  if (p.HasPixels() && memcmp(p.Pixels(), q.Pixels(), n * sizeof(PackedColor)) != 0) return false;
  return !p.HasIndices() || memcmp(p.Indices(), q.Indices(), n) == 0;
}

struct Case
{
  const char *name;
  std::function<bool(const std::string &)> write;
  bool withinTheTopLevel; // steps while the top level is read, not only between levels
};

// PNG and TGA step by rows (an interlaced PNG by the rows of each of its
// passes), JPEG by scanlines (a progressive one by the rows of each scan as
// well, while it is taken in), PAA and PAC by the bytes of their levels: DXT
// levels by bands of 16 rows of blocks as well (32 x 256 has four in its top
// level), the others between levels.
const Case Cases[] = {
  {"a.png", [](const std::string &p) { return SavedAs(p, 64, 100, TexFormDefault); }, true},
  {"interlaced.png", [](const std::string &p) { return InterlacedPngSaved(p, 64, 100); }, true},
  {"a.tga", [](const std::string &p) { return SavedAs(p, 64, 100, TexFormDefault); }, true},
  {"a.jpg", [](const std::string &p) { return JpegSaved(p, 64, 128); }, true},
  {"progressive.jpg", [](const std::string &p) { return JpegSaved(p, 64, 128, true); }, true},
  {"dxt5.paa", [](const std::string &p) { return SavedAs(p, 32, 256, TexFormDXT5); }, true},
  {"argb4444.pac", [](const std::string &p) { return SavedAs(p, 64, 64, TexFormARGB4444); }, false},
  {"p8.pac", [](const std::string &p) { return SavedAs(p, 64, 64, TexFormP8); }, false},
};

// Runs check on the file of each case.
void ForEachCase(const std::function<void(const Case &, const std::string &path)> &check)
{
  TempDir dir;
  for (const Case &c : Cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(c.write(path));
    check(c, path);
  }
}
} // namespace

TEST(ReadProgress, AReadHeardGoesOnAndReadsWhatAReadUnheardReads)
{
  ForEachCase([](const Case &c, const std::string &path) {
    const std::vector<LoadedLevel> unheard = ReadFileLevels(path.c_str(), Levels);
    ASSERT_EQ(unheard[0].result, 0);
    Listener listener;
    const std::vector<LoadedLevel> heard = ReadFileLevels(path.c_str(), Levels, &listener);
    ASSERT_EQ(heard.size(), unheard.size());
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_TRUE(SameLevel(heard[i], unheard[i])) << "level " << i;

    // Steps of one total, rising within it, on the way through the top
    // level where the read steps there.
    ASSERT_GE(listener.steps.size(), 4u);
    const int64_t total = listener.steps[0].total;
    int64_t last = 0, halfway = 0;
    for (const Listener::Heard &s : listener.steps)
    {
      EXPECT_EQ(s.total, total);
      EXPECT_GE(s.done, last);
      EXPECT_LE(s.done, total);
      last = s.done;
      if (2 * s.done > total && 4 * s.done < 3 * total) ++halfway;
    }
    if (c.withinTheTopLevel)
    {
      EXPECT_GE(halfway, 1) << "no step between a half and three quarters";
    }
  });
}

TEST(ReadProgress, AStopEndsTheReadFailingAndNothingIsReadPastIt)
{
  ForEachCase([](const Case &c, const std::string &path) {
    // Half way through the top level, or at its start.
    Listener listener;
    listener.stopPast = c.withinTheTopLevel ? 0.5 : 0;
    const std::vector<LoadedLevel> levels = ReadFileLevels(path.c_str(), Levels, &listener);
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].result, -1) << "level " << i;
    // The stop came where it was asked for, and no step after it went
    // further.
    size_t stop = 0;
    while (stop < listener.steps.size() && listener.steps[stop].answer) ++stop;
    ASSERT_LT(stop, listener.steps.size());
    const Listener::Heard &at = listener.steps[stop];
    EXPECT_GT(static_cast<double>(at.done), listener.stopPast * static_cast<double>(at.total));
    for (size_t i = stop + 1; i < listener.steps.size(); ++i) EXPECT_LE(listener.steps[i].done, at.done);
  });
}

// A file cut short in its image data (40 % of it left): the read fails where
// the data gives out, and the progress heard never went much past that
// share of the work, also for an interlaced PNG, whose passes read pixels
// all over the picture, and a progressive JPEG, which takes in all its scans
// before it puts out a row (half its work: some of it is heard).
TEST(ReadProgress, AReadThatGivesOutWasHeardNoFurtherThanItGot)
{
  const struct
  {
    const char *name;
    std::function<bool(const std::string &)> write;
    int leastFifths; // of the work heard, at least
  } cases[] = {
    {"plain.png", [](const std::string &p) { return SavedAs(p, 256, 256, TexFormDefault); }, 1},
    {"interlaced.png", [](const std::string &p) { return InterlacedPngSaved(p, 256, 256); }, 1},
    {"baseline.jpg", [](const std::string &p) { return JpegSaved(p, 256, 256); }, 1},
    {"progressive.jpg", [](const std::string &p) { return JpegSaved(p, 256, 256, true); }, 0},
  };
  TempDir dir;
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(c.write(path));
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() * 2 / 5);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    Listener listener;
    EXPECT_EQ(ReadFileLevels(path.c_str(), 1, &listener)[0].result, -1);
    ASSERT_FALSE(listener.steps.empty());
    const Listener::Heard &last = listener.steps.back();
    EXPECT_GT(5 * last.done, c.leastFifths * last.total) << last.done << " of " << last.total;
    EXPECT_LT(5 * last.done, 3 * last.total) << last.done << " of " << last.total;
  }
}

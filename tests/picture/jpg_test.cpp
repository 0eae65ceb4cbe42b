/*
 * Tests loading of JPEG files into a Picture, from colour conversion down to the opening and
 * closing of the decoder module. Most tests write a fixture file with libjpeg, load it through
 * Picture::Load and compare the pixels, the return value or the captured log. The last group swaps
 * the module for stubs through SetJpegModuleOpener and loads a file that does not exist, so the
 * stubs decide the outcome. The opener and the library's use count are global state, so the shared
 * fixture resets the first and checks the second after each test.
 */
#include "img/Picture/jpgLibrary.h"
#include "img/Picture/picture.h"
#include "jpegFixture.h"
#include "tests/support/testSupport.h"
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// Smooth colour gradients, which JPEG keeps well.
std::vector<unsigned char> Gradient(int w, int h, int components)
{
  // Dividing by the last index makes the ramps run from exactly 0 to 255: at width 64, x = 63
  // gives 63 * 255 / 63 = 255. The width must therefore be above 1, and with three or more
  // components the height too.
  std::vector<unsigned char> s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      s.push_back(static_cast<unsigned char>(x * 255 / (w - 1)));
      if (components >= 3)
      {
        s.push_back(static_cast<unsigned char>(y * 255 / (h - 1)));
        s.push_back(static_cast<unsigned char>((x + y) * 255 / (w + h - 2)));
      }
      // The fourth channel runs against green (row 0 has green 0 and 255 here), so a mix-up of the
      // two shows in a comparison.
      if (components == 4) s.push_back(static_cast<unsigned char>(255 - y * 255 / (h - 1)));
    }
  return s;
}

// Peak signal-to-noise ratio of the picture's red, green and blue against
// RGB samples, in dB.
double Psnr(const Picture &pic, const std::vector<unsigned char> &rgb)
{
  double sum = 0;
  size_t n = static_cast<size_t>(pic.Width()) * pic.Height();
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = pic.Pixels()[i];
    int d[3] = {c.R8() - rgb[3 * i], c.G8() - rgb[3 * i + 1], c.B8() - rgb[3 * i + 2]};
    for (int k : d) sum += k * k;
  }
  // The mean is taken over samples, three to a pixel. The 35 dB that the tests ask for means a
  // mean square error of about 20.6, or roughly 4.5 levels per sample.
  double mse = sum / (3.0 * n);
  // Identical pictures would divide by zero, so they get a fixed high value that passes the
  // thresholds.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Captured lines keep their line feed, so it is added here; the whole line must match, not just a
// part of it.
int Count(const LogCapture &log, const std::string &line)
{
  int n = 0;
  for (const std::string &l : log.lines) n += l == line + "\n";
  return n;
}

// GoogleTest builds a new object of this class for each test, so files of the same name in
// different tests do not meet in one TempDir object.
class JpegLoad : public ::testing::Test
{
protected:
  TempDir dir;
  // A load of a file that is not there, for the module's own answers.
  int LoadAny()
  {
    Picture pic;
    return pic.Load(dir.File("any.jpg").c_str(), 0);
  }
  // Runs after the test body, also when an ASSERT has ended it early. An opener left in place
  // would feed a stub to later tests, and a use count above 0 would mean that some load, failed or
  // not, did not give the module back.
  void TearDown() override
  {
    SetJpegModuleOpener(nullptr);
    EXPECT_EQ(JPGLibraryUseCount, 0);
    EXPECT_FALSE(GJPGLibrary.IsLoaded());
  }
};
} // namespace

TEST_F(JpegLoad, RgbLoadsCloseToItsSourceWithOpaqueAlpha)
{
  std::string path = dir.File("rgb.jpg");
  std::vector<unsigned char> src = Gradient(512, 256, 3);
  ASSERT_TRUE(WriteJpegFixture(path, 512, 256, 3, src));
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  ASSERT_EQ(pic.Width(), 512);
  ASSERT_EQ(pic.Height(), 256);
  EXPECT_GT(Psnr(pic, src), 35.0);
  // Three-component JPEG has no alpha, so the loader must fill it in.
  for (int i = 0; i < 512 * 256; ++i) ASSERT_EQ(pic.Pixels()[i].A8(), 255);
  EXPECT_FALSE(pic.IsPremultiplied());
  EXPECT_EQ(pic.GetMaxColorRaw().value, PackedWhite.value);
}

// Each file is read in the colour space that its markers give, as libjpeg
// decides it: the pixels are exactly libjpeg's own decode of the same bytes.
TEST_F(JpegLoad, ColoursAreReadInTheSpaceTheFileNames)
{
  struct Case
  {
    const char *what;
    int components;
    ThreeComponentForm three;
    bool progressive;
  } cases[] = {
    {"grey", 1, ThreeComponentForm::YCbCr, false},
    {"YCbCr with a JFIF header", 3, ThreeComponentForm::YCbCr, false},
    {"YCbCr, progressive", 3, ThreeComponentForm::YCbCr, true},
    {"RGB with an Adobe marker", 3, ThreeComponentForm::RgbAdobe, false},
    {"RGB with an Adobe marker, progressive", 3, ThreeComponentForm::RgbAdobe, true},
    {"RGB told by its component ids", 3, ThreeComponentForm::RgbNoMarker, false},
  };
  const int w = 64, h = 32;
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string path = dir.File("colour.jpg");
    std::vector<unsigned char> src = Gradient(w, h, c.components);
    JpegFixtureOptions options;
    options.three = c.three;
    options.progressive = c.progressive;
    ASSERT_TRUE(WriteJpegFixture(path, w, h, c.components, src, options));
    // Comparing with a decode of the same bytes takes the compression loss out of the test, so
    // equality can be exact.
    std::vector<unsigned char> reference = DecodeJpegToRgb(path);
    ASSERT_EQ(reference.size(), static_cast<size_t>(w * h * 3));
    Picture pic;
    ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
    ASSERT_EQ(pic.Width(), w);
    ASSERT_EQ(pic.Height(), h);
    for (int i = 0; i < w * h; ++i)
    {
      PackedColor p = pic.Pixels()[i];
      ASSERT_EQ(p.R8(), reference[3 * i]) << "pixel " << i;
      ASSERT_EQ(p.G8(), reference[3 * i + 1]) << "pixel " << i;
      ASSERT_EQ(p.B8(), reference[3 * i + 2]) << "pixel " << i;
      ASSERT_EQ(p.A8(), 255) << "pixel " << i;
    }
    // The reference itself keeps the source's colours.
    if (c.components == 3)
    {
      // Without this check, a fixture stored in the wrong colour space would pass, since both
      // decodes would be wrong alike. Grey is left out because Psnr reads three source samples per
      // pixel and a grey source holds one.
      EXPECT_GT(Psnr(pic, src), 35.0);
    }
  }
}

TEST_F(JpegLoad, GreyLoadsAsEqualChannels)
{
  std::string path = dir.File("grey.jpg");
  std::vector<unsigned char> src = Gradient(64, 32, 1);
  ASSERT_TRUE(WriteJpegFixture(path, 64, 32, 1, src));
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  ASSERT_EQ(pic.Width(), 64);
  for (int i = 0; i < 64 * 32; ++i)
  {
    PackedColor c = pic.Pixels()[i];
    ASSERT_EQ(c.R8(), c.G8());
    ASSERT_EQ(c.G8(), c.B8());
    ASSERT_EQ(c.A8(), 255);
    // One source sample per pixel, so i indexes both. The tolerance is for JPEG loss and is about
    // one column's step, 255 / 63 = 4.05.
    ASSERT_LE(std::abs(c.R8() - src[i]), 4) << i;
  }
}

TEST_F(JpegLoad, FourChannelsWithoutAnAdobeMarkerCarryAlpha)
{
  // Red, green, blue and alpha are stored as inverted CMY and K in a YCCK
  // file without an Adobe marker, which is how the decoder's four-channel
  // colour space reads back.
  std::vector<unsigned char> rgba = Gradient(32, 16, 4), cmyk = rgba;
  // Only the first three samples of each group of four are inverted; the fourth, alpha, is stored
  // as it is. Red 255 is written as 0, for example.
  for (size_t i = 0; i < cmyk.size(); i += 4)
    for (int c = 0; c < 3; ++c) cmyk[i + c] = static_cast<unsigned char>(255 - cmyk[i + c]);
  std::string path = dir.File("rgba.jpg");
  JpegFixtureOptions options;
  options.quality = 100;
  options.four = FourComponentForm::YcckNoMarker;
  ASSERT_TRUE(WriteJpegFixture(path, 32, 16, 4, cmyk, options));
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  for (int i = 0; i < 32 * 16; ++i)
  {
    PackedColor c = pic.Pixels()[i];
    int want[4] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
    int got[4] = {c.R8(), c.G8(), c.B8(), c.A8()};
    // 12 stays below the 17 levels (255 / 15) between two rows, so a picture shifted by a row
    // would still fail.
    for (int k = 0; k < 4; ++k) ASSERT_LE(std::abs(got[k] - want[k]), 12) << i << " channel " << k;
  }
}

TEST_F(JpegLoad, AdobeCmykAndYcckReadAsOpaqueRgb)
{
  // Adobe files store inverted inks: red = C x K / 255, green = M x K / 255,
  // blue = Y x K / 255. Eight 16 x 16 patches of one ink each; only their
  // inner 8 x 8 pixels are compared, away from the blur of the edges.
  struct Patch
  {
    // In the order C, M, Y, K. Being inverted, 255 means no ink and 0 full ink, so four times 255
    // is white.
    unsigned char ink[4];
    // The products rounded: inks 200, 100, 50 with K 128 give 100.4, 50.2 and 25.1, so 100, 50,
    // 25.
    int rgb[3];
  } patches[8] = {
    {{255, 255, 255, 255}, {255, 255, 255}}, {{255, 255, 255, 0}, {0, 0, 0}},
    {{0, 255, 255, 255}, {0, 255, 255}},     {{200, 100, 50, 128}, {100, 50, 25}},
    {{255, 0, 255, 200}, {200, 0, 200}},     {{128, 128, 128, 255}, {128, 128, 128}},
    {{255, 255, 0, 64}, {64, 64, 0}},        {{10, 240, 130, 220}, {9, 207, 112}},
  };
  const int w = 64, h = 32;
  std::vector<unsigned char> inks;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // Four patches to a row, in table order: pixel (40, 20) takes entry 1 * 4 + 2 = 6.
      const Patch &p = patches[(y / 16) * 4 + x / 16];
      inks.insert(inks.end(), p.ink, p.ink + 4);
    }
  // Both forms hold the same inks and must give the same colours, so one table of expected values
  // serves both.
  for (FourComponentForm form : {FourComponentForm::CmykAdobe, FourComponentForm::YcckAdobe})
  {
    std::string path = dir.File("inks.jpg");
    JpegFixtureOptions options;
    options.quality = 100;
    options.four = form;
    ASSERT_TRUE(WriteJpegFixture(path, w, h, 4, inks, options));
    Picture pic;
    ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
    ASSERT_EQ(pic.Width(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        PackedColor c = pic.Pixels()[y * w + x];
        // Stands before the skip below, so the blurred edge pixels must be opaque too.
        ASSERT_EQ(c.A8(), 255) << x << "," << y;
        if (x % 16 < 4 || x % 16 >= 12 || y % 16 < 4 || y % 16 >= 12) continue;
        const int *want = patches[(y / 16) * 4 + x / 16].rgb;
        int got[3] = {c.R8(), c.G8(), c.B8()};
        for (int k = 0; k < 3; ++k)
          ASSERT_LE(std::abs(got[k] - want[k]), 3) << x << "," << y << " channel " << k << " form "
                                                  << static_cast<int>(form);
      }
  }
}

TEST_F(JpegLoad, AFileThatEndsEarlyFails)
{
  for (bool progressive : {false, true})
  {
    std::string path = dir.File("whole.jpg");
    JpegFixtureOptions options;
    options.progressive = progressive;
    ASSERT_TRUE(WriteJpegFixture(path, 64, 64, 3, Gradient(64, 64, 3), options));
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    // Keeps the cut lengths below in range: the subtractions cannot wrap and no end iterator
    // passes the data.
    ASSERT_GT(bytes.size(), 1000u);
    Picture pic;
    // The whole file must load first, or the failures below could come from the fixture and not
    // from the cut.
    ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
    size_t scan = 0; // the first start-of-scan marker FF DA
    while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 100, bytes.size());
    // Cut in the tables, early in the first scan, in the middle, near the
    // end, and with only the end marker missing.
    for (size_t length : {size_t(360), scan + 40, bytes.size() / 2, bytes.size() - 100, bytes.size() - 2})
    {
      std::string cut = dir.File("cut.jpg");
      ASSERT_TRUE(WriteFileBytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + length)));
      // libjpeg's stock file source only warns at an early end and supplies an end marker itself,
      // so a plain decode could finish with part of the picture missing. The load must report
      // failure instead.
      EXPECT_EQ(pic.Load(cut.c_str(), 0), -1) << length << (progressive ? " progressive" : " baseline");
    }
  }
}

TEST_F(JpegLoad, SidesThatAreNotPowersOfTwoAreRefused)
{
  std::string path = dir.File("vga.jpg");
  ASSERT_TRUE(WriteJpegFixture(path, 640, 480, 3, Gradient(640, 480, 3), 50));
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), -1);
  EXPECT_FALSE(pic.HasPixels());
}

TEST_F(JpegLoad, EveryLoadOpensAndClosesTheModule)
{
  std::string path = dir.File("small.jpg");
  ASSERT_TRUE(WriteJpegFixture(path, 8, 8, 3, Gradient(8, 8, 3)));
  // Captured from here on, so the log holds the two loads alone. Four lines in total also means
  // that a good load logs nothing besides its open and close.
  LogCapture log;
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  EXPECT_EQ(Count(log, "JPGLibrary loaded"), 2);
  EXPECT_EQ(Count(log, "JPGLibrary unloaded"), 2);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "JPGLibrary loaded\n");
  EXPECT_EQ(log.lines[1], "JPGLibrary unloaded\n");
}

TEST_F(JpegLoad, BadFilesFailWithoutWritingToStandardError)
{
  std::string cut = dir.File("cut.jpg");
  ASSERT_TRUE(WriteJpegFixture(cut, 64, 64, 3, Gradient(64, 64, 3)));
  std::vector<unsigned char> bytes = ReadFileBytes(cut);
  // The start marker and JFIF header take 20 bytes, so the cut falls inside the first quantisation
  // table.
  bytes.resize(40);
  ASSERT_TRUE(WriteFileBytes(cut, bytes));
  std::string text = dir.File("text.jpg");
  ASSERT_TRUE(WriteFileText(text, "not a jpeg"));

  LogCapture log;
  // libjpeg's default error handler prints to standard error and ends the process; the loads must
  // send its messages to the log instead.
  StderrCapture err;
  Picture pic;
  EXPECT_EQ(pic.Load(cut.c_str(), 0), -1);
  EXPECT_EQ(pic.Load(text.c_str(), 0), -1);
  EXPECT_EQ(pic.Load(dir.File("missing.jpg").c_str(), 0), -1);
  std::string folder = dir.File("folder.jpg");
  // A folder exists but cannot be read as a file, a different failure from the missing path above.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(pic.Load(folder.c_str(), 0), -1);
  EXPECT_EQ(err.Finish(), "");
  EXPECT_NE(log.Text().find("libjpeg: "), std::string::npos) << log.Text();
  // One for each of the four failed loads, including the two whose path has no readable file.
  EXPECT_EQ(Count(log, "JPGLibrary unloaded"), 4);
}

TEST_F(JpegLoad, HugeHeaderInASmallFileIsRefused)
{
  std::string path = dir.File("huge.jpg");
  ASSERT_TRUE(WriteJpegFixture(path, 8, 8, 1, Gradient(8, 8, 1)));
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // The baseline frame header: FF C0, length, precision, height, width.
  size_t at = 0;
  while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == 0xC0)) ++at;
  ASSERT_LT(at + 9, bytes.size());
  // Sizes are stored high byte first, at offsets 5 and 7 from the marker. 32768 is a power of two,
  // so the rule on sides does not refuse it; the 2^30 pixels would take 4 GiB at four bytes each.
  bytes[at + 5] = 0x80;
  bytes[at + 6] = 0x00; // height 32768
  bytes[at + 7] = 0x80;
  bytes[at + 8] = 0x00; // width 32768
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  LogCapture log;
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), -1);
  EXPECT_FALSE(pic.HasPixels());
  EXPECT_NE(log.Text().find("more pixels than the file can hold"), std::string::npos) << log.Text();
}

namespace
{
int InitFails(JpegCoreProperties *) { return -5; }
int InitOk(JpegCoreProperties *) { return 0; }
// Reads no file and sets only the size and channel count. The 4 x 4 size satisfies the
// power-of-two rule, which leaves the channel count as the reason to refuse.
int ReadTwoChannels(JpegCoreProperties *r, JpegReadMode)
{
  r->jpgWidth = r->jpgHeight = 4;
  r->jpgChannels = 2;
  return 0;
}
int FreeOk(JpegCoreProperties *) { return 0; }

// Each of the first two modules has a single defect, so a test that uses it meets that failure
// alone. They live at namespace scope because the openers return their addresses.
const JpegModule FailingInit = {InitFails, ReadTwoChannels, FreeOk};
const JpegModule MissingFree = {InitOk, ReadTwoChannels, nullptr};
const JpegModule TwoChannels = {InitOk, ReadTwoChannels, FreeOk};
} // namespace

TEST_F(JpegLoad, MissingModuleIsLoggedOnEveryLoad)
{
  SetJpegModuleOpener([] { return nullptr; });
  LogCapture log;
  EXPECT_EQ(LoadAny(), -1);
  EXPECT_EQ(JPGLibraryUseCount, 0);
  // The second load must try the opener again and log again; a failure is not remembered.
  EXPECT_EQ(LoadAny(), -1);
  EXPECT_EQ(Count(log, "No jpg import library found"), 2);
}

TEST_F(JpegLoad, ModuleWithoutAllEntriesIsUnloaded)
{
  SetJpegModuleOpener([] { return &MissingFree; });
  LogCapture log;
  EXPECT_EQ(LoadAny(), -1);
  // Exactly two lines: an incomplete module is never announced as loaded, yet it is still
  // unloaded, after the error message.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "Required JPG functions not found.\n");
  EXPECT_EQ(log.lines[1], "JPGLibrary unloaded\n");
}

TEST_F(JpegLoad, FailedInitLowersTheUseCount)
{
  SetJpegModuleOpener([] { return &FailingInit; });
  LogCapture log;
  EXPECT_EQ(LoadAny(), -1);
  EXPECT_EQ(JPGLibraryUseCount, 0);
  // A count left raised by the first failure would let this load skip opening the module, and the
  // totals of 2 below would not be reached.
  EXPECT_EQ(LoadAny(), -1);
  EXPECT_EQ(Count(log, "JPGLibrary loaded"), 2);
  EXPECT_EQ(Count(log, "JPGLibrary unloaded"), 2);
}

TEST_F(JpegLoad, UnsupportedChannelCountIsReported)
{
  SetJpegModuleOpener([] { return &TwoChannels; });
  LogCapture log;
  EXPECT_EQ(LoadAny(), -1);
  // The whole line is compared, number in brackets included, so a change to the message must be
  // made here too.
  EXPECT_EQ(Count(log, "Picture/picture(800) : Unsupported"), 1) << log.Text();
}

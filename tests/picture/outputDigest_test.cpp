// Pinned digests of the encoders' output. The bytes of DXT blocks and LZSS
// data are fixed by their search rules, so any faster search must give
// exactly these bytes: the digests below were taken from the output of the
// straightforward searches and must never be updated to follow a change.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "bench/dxtBenchImages.h"
#include "engine/QStream/lzss.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/dxtVectorBuild.h"
#include "tests/support/pinnedDigest.h"

namespace
{

using Pinned = PinnedDigest;

// The name becomes part of the pinned name, so a spelling changed here breaks the match with the
// tables below. Any value outside the first four cases is labelled DXT5.
const char *FormatName(TexFormat f)
{
  switch (f)
  {
  case TexFormDXT1: return "DXT1";
  case TexFormDXT2: return "DXT2";
  case TexFormDXT3: return "DXT3";
  case TexFormDXT4: return "DXT4";
  default: return "DXT5";
  }
}

const char *MetricName(int metric) { return metric == TexErrEye ? "Eye" : metric == TexErrDistance ? "Distance" : "DistanceXY"; }

// Encodes one picture and pairs a label with the digest of the result. The label is built as name,
// format, metric: "gradient 128" with TexFormDXT2 and TexErrDistance gives "gradient 128 DXT2
// Distance", the spelling the tables use.
Pinned EncodedDigest(const std::string &name, const std::vector<PackedColor> &px, int w, int h, TexFormat f, int metric)
{
  // A 4 x 4 block takes 8 bytes in DXT1 and 16 in the other formats, so half a byte or one byte
  // per pixel: 80 x 80 gives 3200 or 6400. The formula holds for sides that are multiples of four,
  // as all sides used here are.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h / (f == TexFormDXT1 ? 2 : 1));
  // A function that returns a value cannot use ASSERT_TRUE, so after a failed encode the digest is
  // still taken, over whatever the buffer holds.
  EXPECT_TRUE(EncodeDXTLevel(out.data(), px.data(), w, h, f, MetricWeights(metric), 0));
  return {name + " " + FormatName(f) + " " + MetricName(metric), DigestOf(out.data(), out.size())};
}

// 20 x 20 blocks of 1 to 16 distinct colours (some a few steps from the
// last), each block opaque, cut out (alpha 0/255) or with graded alpha.
std::vector<PackedColor> RandomBlocks(int side)
{
  // The standard fixes the sequence of mt19937 for a given seed but not the results of its
  // distributions, so numbers are cut down with a plain remainder to be the same everywhere. Each
  // draw moves the sequence on: adding, dropping or reordering one changes all later blocks and
  // with them the pinned digests.
  std::mt19937 rng(29);
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<PackedColor> px(static_cast<size_t>(side) * side);
  for (int by = 0; by < side / 4; ++by)
    for (int bx = 0; bx < side / 4; ++bx)
    {
      // The two draws happen in the order written, the colour count first and then the alpha kind.
      const int distinct = 1 + rnd(16), alphaKind = rnd(3);
      PackedColor colours[16];
      for (int i = 0; i < distinct; ++i)
      {
        // This draw is made even when the colour is replaced just below, so it counts in the
        // sequence. All 32 bits are random, alpha included.
        colours[i] = PackedColor(rng());
        // The first colour has no predecessor, and the short circuit means no draw is made for it.
        // Testing rnd(3) first would shift the sequence.
        if (i > 0 && rnd(3) == 0)
        {
          // Drawn one by one, blue first, so that every compiler makes the
          // same blocks.
          const int db = rnd(9) - 4, dg = rnd(5) - 2, dr = rnd(9) - 4;
          // Red and blue move by at most 4 and green by at most 2, clamped to the channel range,
          // while alpha is carried over. Such close colours give the endpoint search many
          // candidates of nearly equal error.
          const PackedColor last = colours[i - 1];
          colours[i] = PackedColor(ClampChannel(last.R8() + dr), ClampChannel(last.G8() + dg),
                                   ClampChannel(last.B8() + db), last.A8());
        }
      }
      for (int i = 0; i < 16; ++i)
      {
        // The first pixels take each listed colour once, so none is left out; the others pick at
        // random. With distinct = 3, pixels 0 to 2 take colours 0 to 2 and pixels 3 to 15 draw one
        // of the three.
        PackedColor c = colours[i < distinct ? i : rnd(distinct)];
        // Kind 0 is opaque, kind 1 cuts out the pixels whose random alpha is below 96 (about three
        // in eight), and kind 2 keeps the alpha as drawn.
        int a = alphaKind == 0 ? 255 : alphaKind == 1 ? (c.A8() < 96 ? 0 : 255) : c.A8();
        // Turns block and pixel numbers into a row-major index. For side 80, by = 1, bx = 2 and i
        // = 6 the row is 5 and the column 10, so index 410.
        px[static_cast<size_t>(4 * by + i / 4) * side + 4 * bx + i % 4] =
          PackedColor((c.value & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24);
      }
    }
  return px;
}

// Ten entries for the large images, then ten for each of the five small ones. DXT2 and DXT3 share
// their digests, as do DXT4 and DXT5: the encoder writes the same bytes for both formats of a
// pair, and only the label differs.
const std::vector<Pinned> &BenchImageDigests()
{
  // Built on the first call and kept, so the returned reference stays valid while the vector build
  // test asks for the table again and again.
  static const std::vector<Pinned> expected = {
    {"gradient 1024 DXT1 Eye", "99fc3ebff04e40ff"},
    {"gradient 1024 DXT5 Eye", "ae9fd036549e9e2d"},
    {"noise 1024 DXT1 Eye", "797ea352b33b8708"},
    {"noise 1024 DXT5 Eye", "741cd3a1057593da"},
    {"edges 1024 DXT1 Eye", "8f5d09e80751d773"},
    {"edges 1024 DXT5 Eye", "b7914ecf765f0928"},
    {"normalmap 1024 DXT1 Eye", "e41d08feae4e2dba"},
    {"normalmap 1024 DXT5 Eye", "46476808dfe9ad73"},
    {"cutout 1024 DXT1 Eye", "23de68e9e08c1bd4"},
    {"cutout 1024 DXT5 Eye", "0af2ccba7d6451ac"},
    {"gradient 128 DXT1 Distance", "a673a2819b63d4db"},
    {"gradient 128 DXT1 DistanceXY", "43eb33e0344de91a"},
    {"gradient 128 DXT2 Distance", "23114fae5eca6db4"},
    {"gradient 128 DXT2 DistanceXY", "649edbaae0d1413d"},
    {"gradient 128 DXT3 Distance", "23114fae5eca6db4"},
    {"gradient 128 DXT3 DistanceXY", "649edbaae0d1413d"},
    {"gradient 128 DXT4 Distance", "7beb4ea8ba789c68"},
    {"gradient 128 DXT4 DistanceXY", "c535639e4a81b8d5"},
    {"gradient 128 DXT5 Distance", "7beb4ea8ba789c68"},
    {"gradient 128 DXT5 DistanceXY", "c535639e4a81b8d5"},
    {"noise 128 DXT1 Distance", "2c0ac228f592734e"},
    {"noise 128 DXT1 DistanceXY", "2801e1310a704783"},
    {"noise 128 DXT2 Distance", "f2591988704ed374"},
    {"noise 128 DXT2 DistanceXY", "204137eb2560c4da"},
    {"noise 128 DXT3 Distance", "f2591988704ed374"},
    {"noise 128 DXT3 DistanceXY", "204137eb2560c4da"},
    {"noise 128 DXT4 Distance", "d566a36a69a00180"},
    {"noise 128 DXT4 DistanceXY", "457fc5469de0e6f2"},
    {"noise 128 DXT5 Distance", "d566a36a69a00180"},
    {"noise 128 DXT5 DistanceXY", "457fc5469de0e6f2"},
    {"edges 128 DXT1 Distance", "9cae9d8918982720"},
    {"edges 128 DXT1 DistanceXY", "abcb339abb1e71d2"},
    {"edges 128 DXT2 Distance", "7bec943b1ceccbd6"},
    {"edges 128 DXT2 DistanceXY", "198ec947102d3dde"},
    {"edges 128 DXT3 Distance", "7bec943b1ceccbd6"},
    {"edges 128 DXT3 DistanceXY", "198ec947102d3dde"},
    {"edges 128 DXT4 Distance", "1af39eb00936e6f2"},
    {"edges 128 DXT4 DistanceXY", "43ac027467030176"},
    {"edges 128 DXT5 Distance", "1af39eb00936e6f2"},
    {"edges 128 DXT5 DistanceXY", "43ac027467030176"},
    {"normalmap 128 DXT1 Distance", "93d761192bd007b4"},
    {"normalmap 128 DXT1 DistanceXY", "541ccb8d4d605a20"},
    {"normalmap 128 DXT2 Distance", "ce87b15657b7ad8d"},
    {"normalmap 128 DXT2 DistanceXY", "e7b60691b7180ed9"},
    {"normalmap 128 DXT3 Distance", "ce87b15657b7ad8d"},
    {"normalmap 128 DXT3 DistanceXY", "e7b60691b7180ed9"},
    {"normalmap 128 DXT4 Distance", "d133eff43b2eff4d"},
    {"normalmap 128 DXT4 DistanceXY", "645f7d4263e0df95"},
    {"normalmap 128 DXT5 Distance", "d133eff43b2eff4d"},
    {"normalmap 128 DXT5 DistanceXY", "645f7d4263e0df95"},
    {"cutout 128 DXT1 Distance", "c213d2b364a98f4e"},
    {"cutout 128 DXT1 DistanceXY", "bd0d4d830e64050e"},
    {"cutout 128 DXT2 Distance", "cb6203b3995344c0"},
    {"cutout 128 DXT2 DistanceXY", "601e59cb5eec98a4"},
    {"cutout 128 DXT3 Distance", "cb6203b3995344c0"},
    {"cutout 128 DXT3 DistanceXY", "601e59cb5eec98a4"},
    {"cutout 128 DXT4 Distance", "e487a1baabddac6c"},
    {"cutout 128 DXT4 DistanceXY", "50cc014420dc34e0"},
    {"cutout 128 DXT5 Distance", "e487a1baabddac6c"},
    {"cutout 128 DXT5 DistanceXY", "50cc014420dc34e0"},
  };
  return expected;
}

// Computes what BenchImageDigests pins, with loops nested so that the metric changes fastest, then
// the format, then the image. The large images run only the Eye metric in two formats; the small
// ones cover the other two metrics in all five formats.
std::vector<Pinned> BenchImagesEncoded()
{
  std::vector<Pinned> got;
  for (const DxtBenchImage &im : MakeDxtBenchImages(1024))
    for (TexFormat f : {TexFormDXT1, TexFormDXT5}) got.push_back(EncodedDigest(im.name + " 1024", im.px, 1024, 1024, f, TexErrEye));
  for (const DxtBenchImage &im : MakeDxtBenchImages(128))
    for (TexFormat f : {TexFormDXT1, TexFormDXT2, TexFormDXT3, TexFormDXT4, TexFormDXT5})
      for (int metric : {TexErrDistance, TexErrDistanceXY}) got.push_back(EncodedDigest(im.name + " 128", im.px, 128, 128, f, metric));
  return got;
}

// Fifteen entries, five formats by three metrics, in the order in which RandomBlocksEncoded makes
// them.
const std::vector<Pinned> &RandomBlockDigests()
{
  static const std::vector<Pinned> expected = {
    {"random blocks DXT1 Eye", "3a98025075665c16"},
    {"random blocks DXT1 Distance", "079dda77accb9ba3"},
    {"random blocks DXT1 DistanceXY", "7d784424f5f400bb"},
    {"random blocks DXT2 Eye", "46aa22cd8ed7178d"},
    {"random blocks DXT2 Distance", "020536fda614975f"},
    {"random blocks DXT2 DistanceXY", "da8f3993aab0b18e"},
    {"random blocks DXT3 Eye", "46aa22cd8ed7178d"},
    {"random blocks DXT3 Distance", "020536fda614975f"},
    {"random blocks DXT3 DistanceXY", "da8f3993aab0b18e"},
    {"random blocks DXT4 Eye", "501e8c08268591bc"},
    {"random blocks DXT4 Distance", "662b5f3b24a2b6e2"},
    {"random blocks DXT4 DistanceXY", "8bc01ae770809b83"},
    {"random blocks DXT5 Eye", "501e8c08268591bc"},
    {"random blocks DXT5 Distance", "662b5f3b24a2b6e2"},
    {"random blocks DXT5 DistanceXY", "8bc01ae770809b83"},
  };
  return expected;
}

std::vector<Pinned> RandomBlocksEncoded()
{
  // Side 80 gives the 20 x 20 blocks. They are made once, so all fifteen encodings see the same
  // pixels.
  std::vector<PackedColor> px = RandomBlocks(80);
  std::vector<Pinned> got;
  for (TexFormat f : {TexFormDXT1, TexFormDXT2, TexFormDXT3, TexFormDXT4, TexFormDXT5})
    for (int metric : {TexErrEye, TexErrDistance, TexErrDistanceXY}) got.push_back(EncodedDigest("random blocks", px, 80, 80, f, metric));
  return got;
}

TEST(OutputDigest, DxtBenchImages) { ExpectDigests(BenchImageDigests(), BenchImagesEncoded()); }

TEST(OutputDigest, DxtRandomBlocks) { ExpectDigests(RandomBlockDigests(), RandomBlocksEncoded()); }

// The tests above run the search build the processor picks, for the colour
// and the alpha halves alike; each build it has (the narrower ones are what
// other processors run) must give the same bytes.
TEST(OutputDigest, DxtEveryVectorBuild)
{
  const struct
  {
    DXTVectorBuild build;
    const char *name;
  } builds[] = {
    {DXTVectorBuild::Baseline, "baseline"}, {DXTVectorBuild::Avx2, "AVX2"}, {DXTVectorBuild::Avx512, "AVX-512"}};
  for (const auto &b : builds)
  {
    if (!UseDXTVectorBuild(b.build)) continue; // the processor lacks it
    // The same digest names are checked for every build, so without this trace a failure would not
    // tell which build gave the wrong bytes.
    SCOPED_TRACE(b.name);
    ExpectDigests(BenchImageDigests(), BenchImagesEncoded());
    ExpectDigests(RandomBlockDigests(), RandomBlocksEncoded());
  }
  // The choice made by UseDXTVectorBuild outlasts the loop, so it is set back here; otherwise
  // tests that run later in this process would stay on the last build tried.
  UseBestDXTVectorBuild();
}

// Packs the bytes in memory and digests the result. The length comes from pcount() because packed
// data may hold zero bytes, which would end a C string early.
std::string PackedBytesDigest(const std::vector<uint8_t> &data)
{
  QOStrStream out;
  LzssCompress(out, data.data(), static_cast<int>(data.size()));
  return DigestOf(out.str(), static_cast<size_t>(out.pcount()));
}

// A 512 x 512 ARGB4444 picture: soft gradients with a little noise.
std::vector<uint8_t> TextureLike()
{
  std::mt19937 rng(1);
  std::vector<uint8_t> d;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
    {
      // Red rises by one every 32 columns, and one pixel in eight is a step higher. The mask keeps
      // it in four bits: in the last band 15 + 1 wraps to 0. Green rises by one every 32 rows.
      unsigned r = (x / 32 + (rng() % 8 == 0)) & 15, g = (y / 32) & 15;
      // The sine keeps the value between 1 and 15 before it is cut to a whole number, so it is
      // never negative when converted to unsigned. It gives diagonal waves about 251 pixels long.
      unsigned b = static_cast<unsigned>(8 + 7 * std::sin((x + y) / 40.0)) & 15;
      unsigned px = 0xF000 | r << 8 | g << 4 | b;
      // The low byte goes first whatever the machine's own byte order: r = 3, g = 2, b = 8 make
      // the word 0xF328, stored as 28 F3.
      d.push_back(static_cast<uint8_t>(px));
      d.push_back(static_cast<uint8_t>(px >> 8));
    }
  return d;
}

TEST(OutputDigest, LzssPacking)
{
  // Names and order follow the inputs built below, so a new input needs its entry at the same
  // place here.
  const std::vector<Pinned> expected = {
    {"texture 512x512 ARGB4444", "99f6820597b0e880"},
    {"random 512K", "3db65d22a8482c4b"},
    {"constant 512K", "d594617a7fdcceb3"},
    {"few symbols 300K", "1bf1e32998a690bb"},
    {"period 3", "65c5477ebeeced7e"},
    {"period 17", "79bd6914b3b8b997"},
    {"period 18", "9d3e3160df392da4"},
    {"period 19", "2bd0f5aa71c09b35"},
    {"period 4095", "0333964a4fd8e64c"},
    {"period 4096", "8fd913641c35b41d"},
    {"period 4097", "d659df6cfbf757a7"},
    {"texture first 1", "96021f309f827364"},
    {"texture first 2", "3a55940a52c71b69"},
    {"texture first 3", "ddf255d4be197492"},
    {"texture first 17", "654ef85a7a65bb27"},
    {"texture first 18", "8b7ad5df0b65fdfe"},
    {"texture first 19", "bf483f0dccfea8d0"},
    {"texture first 4077", "d1b086af9676ad4b"},
    {"texture first 4078", "df801ce278e181c3"},
    {"texture first 4096", "83612bef0960b969"},
    {"texture first 4097", "40f8dd9a9392d6d1"},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  // This must stay the first input: the "texture first" cases at the end copy their bytes from
  // inputs[0].
  inputs.push_back({"texture 512x512 ARGB4444", TextureLike()});
  // One generator fills both the random input and the few-symbols input, so the second depends on
  // how many bytes the first has drawn.
  std::mt19937 rng(2);
  std::vector<uint8_t> random(512 * 1024);
  for (uint8_t &c : random) c = static_cast<uint8_t>(rng());
  inputs.push_back({"random 512K", random});
  inputs.push_back({"constant 512K", std::vector<uint8_t>(512 * 1024, 0x5A)});
  // Short runs of few symbols: many equal matches, where the tie rules decide.
  std::vector<uint8_t> few(300 * 1024);
  // The space stands twice in the string, so it makes up about half of the bytes, with a and b
  // about a quarter each.
  for (uint8_t &c : few) c = static_cast<uint8_t>("  ab"[rng() % 4]);
  inputs.push_back({"few symbols 300K", few});
  // Periods around the window's size and the longest match.
  for (int period : {3, 17, 18, 19, 4095, 4096, 4097})
  {
    std::vector<uint8_t> d(40000);
    // The first bytes of the random input are repeated, cut to eight values so that short matches
    // turn up inside a period too. With period 4097, byte 4097 equals byte 0, a distance one above
    // 4096; 40000 bytes hold more than nine such periods.
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(random[i % period] & 7);
    inputs.push_back({"period " + std::to_string(period), d});
  }
  // Sizes at the edges of the first key and of the window.
  for (int size : {1, 2, 3, 17, 18, 19, 4077, 4078, 4096, 4097})
    inputs.push_back({"texture first " + std::to_string(size),
                      std::vector<uint8_t>(inputs[0].second.begin(), inputs[0].second.begin() + size)});
  std::vector<Pinned> got;
  for (const auto &[name, d] : inputs) got.push_back({name, PackedBytesDigest(d)});
  ExpectDigests(expected, got);
}

} // namespace

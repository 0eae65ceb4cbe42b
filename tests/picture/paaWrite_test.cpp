/*
 * Saves small made-up pictures as PAA or PAC and checks the result from two sides. SaveBytes
 * writes into memory; ParsePaa then takes the bytes apart without the picture reader, and
 * CheckStructure holds them to the rules of the layout, while ReadBytes loads them back through
 * the picture code so that pixels and formats can be compared. Later tests go through files on
 * disk and the command-line converter, where error texts, the Failed() state and what is left on
 * disk matter as well.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <lzo/lzo1x.h>
#include <sys/resource.h>
#include <functional>
#include "engine/QStream/qstream.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/tga.h"
#include "img/viewer/commandLineInfo.h"
#include "tests/picture/paaWriteParse.h"
#include "tests/picture/paawriteTestUtil.h"
#include "tests/support/testSupport.h"

namespace
{
enum AlphaKind
{
  Opaque,
  OnOff,
  Graded
};

// Red runs across and green runs down, each from 0 to 255, with blue as their mean. OnOff alpha is
// a chequerboard of 4-pixel squares, so each aligned 4x4 block is wholly opaque or wholly clear.
Picture Pattern(int w, int h, AlphaKind kind)
{
  return MakePictureBy(w, h, [&](int x, int y) {
    // A side of one pixel would divide by zero, so its gradient stays at 0.
    int r = w > 1 ? x * 255 / (w - 1) : 0;
    int g = h > 1 ? y * 255 / (h - 1) : 0;
    int a = kind == Opaque ? 255 : kind == OnOff ? (((x / 4 + y / 4) & 1) ? 255 : 0) : (x * 7 + y * 3) % 256;
    return PackedColor(r, g, (r + g) / 2, a);
  });
}

// The picture comes in by value, so saving works on the parameter and the caller's object stays
// available as the reference to compare with.
std::vector<uint8_t> SaveBytes(Picture pic, const TextureHints &hints, bool isPaa, int *rc = nullptr)
{
  QOStrStream out;
  int r = pic.SavePaa(out, hints, isPaa);
  if (rc) *rc = r;
  return std::vector<uint8_t>(out.str(), out.str() + out.pcount());
}

// Hands back the loader's own code: the tests expect 0 for a level that was read and 1 for a level
// past the last.
int ReadBytes(const std::vector<uint8_t> &bytes, Picture &pic, int level, bool isPaa)
{
  QIStrStream in(bytes.data(), static_cast<int>(bytes.size()));
  return pic.LoadPaaStream(in, level, isPaa);
}

// Hints that pick the format and keep the dynamic range as it is.
TextureHints FormatHints(TexFormat format)
{
  TextureHints hints;
  hints._format = format;
  hints._enableDynRange = false;
  return hints;
}

bool IsDxtWord(int w) { return w >= 0xFF01 && w <= 0xFF05; }

// A 4x4 block takes 8 bytes in DXT1 and 16 in the other DXT kinds, so half a byte or one byte per
// pixel. A 16x4 level is 32 or 64 bytes. This holds only for sides that are multiples of 4.
int RawDxtSize(int typeWord, int w, int h) { return typeWord == 0xFF01 ? w * h / 2 : w * h; }

size_t LzoSize(const uint8_t *data, int size)
{
  // LZO can make unpackable data longer, by at most size / 16 + 64 + 3 bytes, and the output
  // buffer has room for that worst case.
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS), out(size + size / 16 + 67);
  lzo_uint n = out.size();
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  EXPECT_EQ(lzo1x_999_compress(data, size, out.data(), &n, work.data()), LZO_E_OK);
  return n;
}

// The structure every written file must have.
void CheckStructure(const std::vector<uint8_t> &bytes, const ParsedPaa &p, bool sourceOpaque, int expectFlag,
                    const TextureHints &hints, const std::string &name)
{
  SCOPED_TRACE(name);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.endMarker);
  EXPECT_EQ(p.endPos, p.size) << "bytes after the end marker";
  ASSERT_GE(p.offsPos, 0);
  // Tags in their fixed order.
  std::vector<std::string> order = {"AVGC", "MAXC"};
  if (!sourceOpaque) order.push_back("FLAG");
  const TexSwizzle *s = hints._channelSwizzle;
  // Slots run alpha, red, green, blue; when each names its own channel there is nothing to record
  // and no SWIZ tag is expected.
  bool identity = s[0] == TSAlpha && s[1] == TSRed && s[2] == TSGreen && s[3] == TSBlue;
  if (hints._virtualSwizzle && !identity) order.push_back("SWIZ");
  order.push_back("OFFS");
  std::vector<std::string> got;
  // PROC depends on whether the picture carries a procedural text, so it is left out of the order
  // comparison.
  for (const std::string &t : p.tagOrder)
    if (t != "PROC") got.push_back(t);
  EXPECT_EQ(got, order);
  // A maximum colour is multiplied into the pixels on writing, so the file has to say white or a
  // reader would apply it a second time.
  EXPECT_EQ(p.TagWord("MAXC"), 0xFFFFFFFFu);
  if (!sourceOpaque) { EXPECT_EQ(p.TagWord("FLAG"), static_cast<uint32_t>(expectFlag)); }
  if (p.typeWord >= 0) { EXPECT_EQ(p.paletteCount, 0); }
  ASSERT_LE(p.levels.size(), 13u);
  for (size_t i = 0; i < 16; ++i)
  {
    // An offset points at the level's header, not at its data; for P8 that is the 1234 x 8765
    // pair. Slots past the last level must be zero, and with at most 13 levels at least three of
    // the 16 are.
    uint32_t want = i < p.levels.size() ? static_cast<uint32_t>(p.levels[i].headerPos) : 0;
    EXPECT_EQ(p.offsets[i], want) << "offset " << i;
  }
  for (const ParsedPaaLevel &l : p.levels)
  {
    if (p.typeWord < 0) { EXPECT_TRUE(l.p8Form); }
    if (!IsDxtWord(p.typeWord))
    {
      EXPECT_FALSE(l.Lzo());
      continue;
    }
    int raw = RawDxtSize(p.typeWord, l.width, l.height);
    if (l.Lzo())
    {
      EXPECT_GE(l.width, 256);
      // A packed level is accepted only if packing saved something; equal size has to be stored
      // raw.
      EXPECT_LT(l.length, raw);
    }
    else
    {
      EXPECT_EQ(l.length, raw);
      // Wide raw levels are packed again here to show that the writer had a reason to leave them
      // raw. Narrower ones are skipped, as packing is not expected below a width of 256.
      if (l.width >= 256) { EXPECT_GE(LzoSize(&bytes[l.dataPos], raw), size_t(raw)) << "LZO would have paid"; }
    }
  }
}

// One row of the table: what to write, and what both the parser and the reader must then report.
// readFormat may differ from the written kind, as DXT2 reads back as DXT3 and DXT4 as DXT5, with
// readPremultiplied keeping the difference.
struct WriteCase
{
  const char *name;
  int w, h;
  AlphaKind alpha;
  std::function<void(TextureHints &)> setHints;
  bool isPaa;
  // One flat colour over the whole picture instead of Pattern.
  bool uniform;
  int typeWord;
  std::vector<std::pair<int, int>> levels;
  TexFormat readFormat;
  bool readPremultiplied;
  int lzoLevels = -1; // levels written LZO-packed; -1: not checked
};

// Lists the expected level sizes by halving until a side is odd, the next side would fall under
// minSide, or 13 levels are listed. Chain(64, 64, 4) gives 64, 32, 16, 8 and 4; with minSide 1 it
// goes on to 2 and 1, where the odd side ends it.
std::vector<std::pair<int, int>> Chain(int w, int h, int minSide)
{
  std::vector<std::pair<int, int>> c;
  for (;;)
  {
    c.push_back({w, h});
    if (w % 2 || h % 2 || w / 2 < minSide || h / 2 < minSide || c.size() == 13) break;
    w /= 2;
    h /= 2;
  }
  return c;
}

auto NoHints = [](TextureHints &) {};
} // namespace

TEST(PaaWrite, WriteThenReadTable)
{
  // Rows that leave out the last field do not check LZO; the first row expects it for the 512 and
  // 256 wide levels. The size limit takes 4096x1024 down two halvings to 1024x256, while 300x200
  // keeps its full size under a limit of 128.
  const WriteCase cases[] = {
    {"512 opaque .paa", 512, 512, Opaque, NoHints, true, false, 0xFF01, Chain(512, 512, 4), TexFormDXT1, false, 2},
    {"512 graded .paa", 512, 512, Graded, NoHints, true, false, 0xFF05, Chain(512, 512, 4), TexFormDXT5, false},
    {"512 graded DXT4", 512, 512, Graded, [](TextureHints &h) { h._format = TexFormDXT4; }, true, false, 0xFF04,
     Chain(512, 512, 4), TexFormDXT5, true},
    {"64 graded DXT2", 64, 64, Graded, [](TextureHints &h) { h._format = TexFormDXT2; }, true, false, 0xFF02,
     Chain(64, 64, 4), TexFormDXT3, true},
    {"64 graded DXT3", 64, 64, Graded, [](TextureHints &h) { h._format = TexFormDXT3; }, true, false, 0xFF03,
     Chain(64, 64, 4), TexFormDXT3, false},
    {"300x200 on/off, limit 128", 300, 200, OnOff, [](TextureHints &h) { h._limitSize = 128; }, true, false, 0x1555,
     {{300, 200}, {150, 100}, {75, 50}}, TexFormARGB1555, false},
    {"300x200 graded", 300, 200, Graded, NoHints, true, false, 0x4444, {{300, 200}, {150, 100}, {75, 50}},
     TexFormARGB4444, false},
    {"4096x1024 limit 1024", 4096, 1024, Opaque, [](TextureHints &h) { h._limitSize = 1024; }, true, false, 0xFF01,
     Chain(1024, 256, 4), TexFormDXT1, false},
    {"uniform 256, autoreduce", 256, 256, Opaque, [](TextureHints &h) { h._autoreduce = true; }, true, true, 0xFF01,
     {{4, 4}}, TexFormDXT1, false},
    {"uniform 256, autoreduce, 4444", 256, 256, Graded,
     [](TextureHints &h) {
       // The flat picture shrinks to 4x4 as in the row before, but ARGB4444 has no 4-pixel blocks,
       // so the chain goes on to 2x2 and 1x1.
       h._autoreduce = true;
       h._format = TexFormARGB4444;
     },
     true, true, 0x4444, Chain(4, 4, 1), TexFormARGB4444, false},
    {"opaque DXT5, autoreduce", 64, 64, Opaque,
     [](TextureHints &h) {
       // With no alpha to keep, autoreduce is expected to override the requested DXT5 with DXT1,
       // which takes half the space.
       h._autoreduce = true;
       h._format = TexFormDXT5;
     },
     true, false, 0xFF01, Chain(64, 64, 4), TexFormDXT1, false},
    {"graded .pac", 64, 64, Graded, NoHints, false, false, 0xFF01, Chain(64, 64, 4), TexFormDXT1, false},
    {"graded .pac, no DXT", 64, 64, Graded, [](TextureHints &h) { h._enableDXT = false; }, false, false, 0x1555,
     Chain(64, 64, 1), TexFormARGB1555, false},
    {"64x16 4444", 64, 16, Graded, [](TextureHints &h) { h._format = TexFormARGB4444; }, true, false, 0x4444,
     {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}, TexFormARGB4444, false},
    {"64x16 DXT1", 64, 16, Opaque, [](TextureHints &h) { h._format = TexFormDXT1; }, true, false, 0xFF01,
     {{64, 16}, {32, 8}, {16, 4}}, TexFormDXT1, false},
    {"ARGB8888 as 4444", 8, 8, Graded, [](TextureHints &h) { h._format = TexFormARGB8888; }, true, false, 0x4444,
     Chain(8, 8, 1), TexFormARGB4444, false},
    {"AI88", 16, 16, Graded, [](TextureHints &h) { h._format = TexFormAI88; }, true, false, 0x8080,
     Chain(16, 16, 1), TexFormAI88, false},
    {"P8 .pac", 16, 16, OnOff, [](TextureHints &h) { h._format = TexFormP8; }, false, false, -1, Chain(16, 16, 1),
     TexFormP8, true},
    {"DXT1 at 2x2 falls back", 2, 2, Opaque, [](TextureHints &h) { h._format = TexFormDXT1; }, true, false, 0x1555,
     {{2, 2}, {1, 1}}, TexFormARGB1555, false},
    {"DXT5 cut to 2x2 by the limit", 64, 64, Graded,
     [](TextureHints &h) {
       // The limit brings the top level under one 4x4 block, so the requested DXT5 gives way to
       // ARGB4444.
       h._format = TexFormDXT5;
       h._limitSize = 2;
     },
     true, false, 0x4444, {{2, 2}, {1, 1}}, TexFormARGB4444, false},
    {"DXT5 not pow2 is dropped", 12, 12, Graded, [](TextureHints &h) { h._format = TexFormDXT5; }, true, false,
     0x4444, {{12, 12}, {6, 6}, {3, 3}}, TexFormARGB4444, false},
    {"no DXT, opaque .paa", 64, 64, Opaque, [](TextureHints &h) { h._enableDXT = false; }, true, false, 0x1555,
     Chain(64, 64, 1), TexFormARGB1555, false},
  };
  for (const WriteCase &c : cases)
  {
    SCOPED_TRACE(c.name);
    TextureHints hints;
    c.setHints(hints);
    Picture src = c.uniform ? MakePictureBy(c.w, c.h, [&](int, int) {
      return PackedColor(10, 20, 30, c.alpha == Opaque ? 255 : 77);
    })
                            : Pattern(c.w, c.h, c.alpha);
    // Neither 0 nor -1, the results the tests expect of SavePaa, so a code that was never stored
    // cannot pass for either.
    int rc = -2;
    std::vector<uint8_t> bytes = SaveBytes(src, hints, c.isPaa, &rc);
    ASSERT_EQ(rc, 0);
    ParsedPaa p = ParsePaa(bytes);
    EXPECT_EQ(p.typeWord, c.typeWord);
    std::vector<std::pair<int, int>> sizes;
    for (const ParsedPaaLevel &l : p.levels) sizes.push_back({l.width, l.height});
    EXPECT_EQ(sizes, c.levels);
    bool opaque = c.alpha == Opaque;
    // The order of the choices matters: DXT2 to DXT5 give 1 whatever the source alpha, then an
    // on/off source or a kind with at most one alpha bit gives 2, and the rest give 1. A graded
    // source is therefore 1 as ARGB4444 but 2 when it ends up as DXT1.
    int flag = (c.typeWord >= 0xFF02 && c.typeWord <= 0xFF05) ? 1
               : (c.alpha == OnOff || c.typeWord == 0x1555 || c.typeWord == 0xFF01 || c.typeWord < 0) ? 2
                                                                                                        : 1;
    CheckStructure(bytes, p, opaque, flag, hints, c.name);
    if (c.lzoLevels >= 0)
    {
      EXPECT_EQ(std::count_if(p.levels.begin(), p.levels.end(), [](const ParsedPaaLevel &l) { return l.Lzo(); }),
                c.lzoLevels);
    }
    for (size_t i = 0; i < p.levels.size(); ++i)
    {
      Picture back;
      // Files with a type word are read as .paa even if they were written as .pac; only P8, which
      // has none, is read as .pac.
      ASSERT_EQ(ReadBytes(bytes, back, static_cast<int>(i), !(c.typeWord < 0)), 0) << "level " << i;
      EXPECT_EQ(back.Width(), p.levels[i].width);
      EXPECT_EQ(back.Height(), p.levels[i].height);
      EXPECT_EQ(back.GetFormat(), c.readFormat);
      EXPECT_EQ(back.IsPremultiplied(), c.readPremultiplied);
    }
    // Past the last level every layout, P8 included, reads as missing.
    Picture past;
    EXPECT_EQ(ReadBytes(bytes, past, static_cast<int>(p.levels.size()), true), 1);
  }
}

// Each case uses only values its format can hold exactly, so the pixels must come back bit for bit
// and any difference is an error of the writer or the reader. Four-bit channels are multiples of
// 17: 5 becomes 85, is stored as 5 and is read as 85.
TEST(PaaWrite, LosslessRoundTrips)
{
  struct Case
  {
    const char *name;
    TexFormat format;
    std::function<PackedColor(int, int)> pixel;
  } cases[] = {
    {"4444 with 4-bit channels", TexFormARGB4444,
     [](int x, int y) { return PackedColor((x % 16) * 17, (y % 16) * 17, ((x + y) % 16) * 17, ((x * y) % 16) * 17); }},
    {"AI88 grey", TexFormAI88,
     [](int x, int y) {
       int v = (x * 16 + y) & 255;
       return PackedColor(v, v, v, (x * 37 + y * 11) & 255);
     }},
    {"1555 on/off 5-bit", TexFormARGB1555,
     [](int x, int y) {
       // Gives the 8-bit values that five bits expand to: 1 becomes 8.23, rounded to 8, and 31
       // becomes 255.
       auto c5 = [](int v) { return RoundToInt((v % 32) * (255.0f / 31)); };
       return PackedColor(c5(x), c5(y), c5(x + y), (x & 1) ? 255 : 0);
     }},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    TextureHints hints = FormatHints(c.format);
    Picture src = MakePictureBy(32, 32, c.pixel);
    std::vector<uint8_t> bytes = SaveBytes(src, hints, true);
    Picture back;
    ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);
    ASSERT_EQ(back.Width(), 32);
    for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(back.Pixels()[i].value, src.Pixels()[i].value) << i;
  }
}

TEST(PaaWrite, P8RoundTripKeepsColoursAndKey)
{
  // 254 opaque colours and transparent pixels (stored black, among them).
  Picture src = MakePictureBy(32, 16, [](int x, int y) {
    // All 254 colours do occur. An index skipped as transparent comes round again 254 pixels
    // later, where the remainder by 7 is 5 instead of 3, and 253 + 254 = 507 still lies within the
    // 512 pixels.
    int i = y * 32 + x;
    if (i % 7 == 3) return PackedColor(0);
    int k = i % 254;
    // The largest product, 253 * 0x010307, still fits in 24 bits, so the colours stay distinct and
    // the alpha byte is not disturbed.
    return PackedColor(0xFF000000u | uint32_t(k * 0x010307));
  });
  TextureHints hints;
  hints._format = TexFormP8;
  std::vector<uint8_t> bytes = SaveBytes(src, hints, false);
  ParsedPaa p = ParsePaa(bytes);
  ASSERT_TRUE(p.ok) << p.error;
  // The 254 colours plus one entry for the transparent key.
  EXPECT_EQ(p.paletteCount, 255);
  // Sorted brightest first: the key (sum 510) sits among the colours.
  EXPECT_EQ(std::count(p.palette.begin(), p.palette.end(), 0xFF00FFu), 1);
  EXPECT_TRUE(std::is_sorted(p.palette.begin(), p.palette.end(), [](uint32_t a, uint32_t b) {
    auto sum = [](uint32_t c) { return (c & 255) + ((c >> 8) & 255) + (c >> 16); };
    return sum(a) > sum(b);
  }));
  Picture back;
  ASSERT_EQ(ReadBytes(bytes, back, 0, false), 0);
  // A P8 picture is loaded as palette indices; they must be expanded before Pixels() can be
  // compared.
  back.ExpandToArgb();
  ASSERT_EQ(back.Width(), 32);
  for (int i = 0; i < 32 * 16; ++i)
  {
    PackedColor s = src.Pixels()[i], b = back.Pixels()[i];
    // A transparent pixel is stored as the key entry, which does not carry its colour, so only its
    // alpha is compared.
    if (s.A8() == 0) EXPECT_EQ(b.A8(), 0) << i;
    else EXPECT_EQ(b.value, s.value) << i;
  }
}

// Goes through Save and Load by file name, so the loader has to recognise the palette form itself
// under a name that suggests a type word.
TEST(PaaWrite, P8WrittenAsPaaLoadsBack)
{
  // Eight colours and transparent pixels; the ".paa" file has no type word.
  Picture src = MakePictureBy(16, 8, [](int x, int y) {
    if ((x + y) % 5 == 0) return PackedColor(0);
    return PackedColor(0xFF000000u | uint32_t(((x + 2 * y) % 8) * 0x1F2F3F));
  });
  TempDir dir;
  std::string path = dir.File("p8.paa");
  TextureHints hints;
  hints._format = TexFormP8;
  Picture copy = src;
  ASSERT_EQ(copy.Save(path.c_str(), &hints), 0);
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  ParsedPaa p = ParsePaa(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.typeWord, -1);
  Picture back;
  ASSERT_EQ(back.Load(path.c_str(), 0), 0);
  EXPECT_EQ(back.GetFormat(), TexFormP8);
  back.ExpandToArgb();
  ASSERT_EQ(back.Width(), 16);
  ASSERT_EQ(back.Height(), 8);
  for (int i = 0; i < 16 * 8; ++i)
  {
    PackedColor s = src.Pixels()[i], b = back.Pixels()[i];
    if (s.A8() == 0) EXPECT_EQ(b.A8(), 0) << i;
    else EXPECT_EQ(b.value, s.value) << i;
  }
}

// Encodes the same source by hand, block by block, decodes it, and expects exactly what the file
// reads back as. DXT loses colour, so comparing with the source pixels would not work. At 32
// pixels wide the level is too narrow for LZO packing.
TEST(PaaWrite, DxtReadBackEqualsEncodeThenDecode)
{
  struct Case
  {
    TexFormat format;
    AlphaKind alpha;
  } cases[] = {{TexFormDXT1, Opaque}, {TexFormDXT5, Graded}, {TexFormDXT3, Graded}};
  for (const Case &c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.format));
    TextureHints hints = FormatHints(c.format);
    Picture src = Pattern(32, 16, c.alpha);
    std::vector<uint8_t> bytes = SaveBytes(src, hints, true);
    Picture back;
    ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);

    // The block encoder works with a selected metric, so the hand-made blocks need the one named
    // in the hints to match those of the writer.
    SelectErrorMetric(hints._errorMode);
    bool wide = c.format != TexFormDXT1;
    // 32x16 pixels make 8 by 4 blocks, of 16 bytes with alpha or 8 without.
    std::vector<uint8_t> blocks((wide ? 16 : 8) * 8 * 4);
    for (int by = 0; by < 4; ++by)
      for (int bx = 0; bx < 8; ++bx)
      {
        PackedColor block[16];
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) block[y * 4 + x] = src.Pixels()[(by * 4 + y) * 32 + bx * 4 + x];
        uint8_t *out = &blocks[(by * 8 + bx) * (wide ? 16 : 8)];
        if (!wide) CompressDXTColorBlock(out, block, false);
        else
        {
          // In the 16-byte kinds the alpha half comes first and the colour half starts at byte 8.
          CompressDXTColorBlock(out + 8, block, true);
          if (c.format == TexFormDXT5) CompressDXTAlphaBlock(out, block);
          else PackDXTExplicitAlpha(block, out);
        }
      }
    // For wide blocks decoding starts at the first colour half and steps over two 8-byte halves at
    // a time. Alpha is filled in afterwards from the start of each block, into the pixels made
    // here.
    PixelArray want = DecodeDXTColorBlocks(16, wide ? &blocks[8] : blocks.data(), 32, wide ? 2 : 1);
    if (c.format == TexFormDXT5) DecodeDXTInterpolatedAlpha(16, blocks.data(), want.get(), 32);
    if (c.format == TexFormDXT3) DecodeDXTExplicitAlpha(16, blocks.data(), want.get(), 32);
    for (int i = 0; i < 32 * 16; ++i) ASSERT_EQ(back.Pixels()[i].value, want[i].value) << i;
  }
}

TEST(PaaWrite, SwizzleRecordedOrBaked)
{
  for (bool isVirtual : {true, false})
  {
    SCOPED_TRACE(isVirtual);
    TextureHints hints = FormatHints(TexFormARGB4444);
    hints._virtualSwizzle = isVirtual;
    // Swaps alpha and red. Virtual, the swap is recorded in SWIZ as 1, 0, 2, 3 for the reader to
    // undo; otherwise only the changed pixels show it.
    hints._channelSwizzle[0] = TSRed;
    hints._channelSwizzle[1] = TSAlpha;
    // Every channel is a multiple of 17, so ARGB4444 adds no rounding and a difference can only
    // come from the swizzle.
    Picture src = MakePicture(2, 1, {0x11223344u, 0xFF0088CCu});
    std::vector<uint8_t> bytes = SaveBytes(src, hints, true);
    ParsedPaa p = ParsePaa(bytes);
    CheckStructure(bytes, p, false, 1, hints, "swizzle");
    EXPECT_EQ(p.HasTag("SWIZ"), isVirtual);
    if (isVirtual) { EXPECT_EQ(p.tags["SWIZ"], (std::vector<uint8_t>{1, 0, 2, 3})); }
    Picture back;
    ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);
    // Virtual: the reader undoes the swap; baked: the file shows it.
    EXPECT_EQ(back.Pixels()[0].value, isVirtual ? 0x11223344u : 0x22113344u);
    EXPECT_EQ(back.Pixels()[1].value, isVirtual ? 0xFF0088CCu : 0x00FF88CCu);
  }
}

// A texture stored premultiplied (DXT2 and DXT4 read as DXT3 and DXT5 blocks)
// is made straight before a straight format; a picture flagged premultiplied
// only because it looks so keeps its stored colours.
TEST(PaaWrite, PremultipliedPictureIsNotDarkenedTwice)
{
  struct Case
  {
    TexFormat readAs;
    uint32_t want;
  };
  // Red 0x88 under alpha 0x88 divides out to 0xFF when the picture counts as stored premultiplied;
  // with the default format it has to stay 0x88.
  const Case cases[] = {
    {TexFormDXT5, 0x88FF0000u},
    {TexFormDXT3, 0x88FF0000u},
    {TexFormDefault, 0x88880000u},
  };
  for (const Case &c : cases)
  {
    // The opaque second pixel is the same straight or premultiplied, so it must survive in each
    // case.
    Picture src = MakePicture(2, 1, {0x88880000u, 0xFF00FF00u});
    src.SetPremultiplied(true);
    src.SetFormat(c.readAs);
    std::vector<uint8_t> bytes = SaveBytes(src, FormatHints(TexFormARGB4444), true);
    Picture back;
    ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);
    EXPECT_FALSE(back.IsPremultiplied());
    EXPECT_EQ(back.Pixels()[0].value, c.want) << c.readAs;
    EXPECT_EQ(back.Pixels()[1].value, 0xFF00FF00u);
  }
}

// A dark, half-transparent TGA (smoke) looks premultiplied: its colours never
// exceed its alpha. Every writer keeps its stored colours all the same.
TEST(PaaWrite, LooksPremultipliedTgaKeepsItsColours)
{
  TempDir dir;
  std::string tga = dir.File("smoke.tga");
  std::vector<uint32_t> pixels(64, 0x80404040u); // (a, r, g, b) = (128, 64, 64, 64)
  pixels[9] = 0xFF404040u;                        // one opaque pixel
  ASSERT_EQ(WriteTga(tga.c_str(), 8, 8, pixels.data()), 0);
  Picture src;
  ASSERT_EQ(src.Load(tga.c_str(), 0), 0);
  // The rest of the test means something only if loading has set this flag from the look of the
  // pixels.
  ASSERT_TRUE(src.IsPremultiplied());

  // ARGB4444 keeps the top four bits, read back times 17: 128 -> 136, 64 -> 68.
  struct Case
  {
    const char *name;
    uint32_t wantHalf, wantOpaque;
  };
  const Case cases[] = {
    {"out.paa", 0x88444444u, 0xFF444444u},
    {"out.png", 0x80404040u, 0xFF404040u},
    {"out.tga", 0x80404040u, 0xFF404040u},
  };
  // The same hints go to all three writers, but only the .paa is cut to four bits; PNG and TGA
  // must give the exact values back.
  TextureHints hints = FormatHints(TexFormARGB4444);
  for (const Case &c : cases)
  {
    Picture copy = src;
    std::string path = dir.File(c.name);
    ASSERT_EQ(copy.Save(path.c_str(), &hints), 0) << c.name;
    Picture back;
    ASSERT_EQ(back.Load(path.c_str(), 0), 0) << c.name;
    back.ExpandToArgb();
    ASSERT_EQ(back.Width(), 8);
    EXPECT_EQ(back.Pixels()[0].value, c.wantHalf) << c.name;
    EXPECT_EQ(back.Pixels()[9].value, c.wantOpaque) << c.name;
  }
}

TEST(PaaWrite, MaxColorIsBakedWithAlpha)
{
  // White pixels make the result easy to read: each colour channel becomes that of the maximum
  // colour, and only alpha differs between the two.
  Picture src = MakePicture(2, 1, {0xFFFFFFFFu, 0x88FFFFFFu});
  src.SetMaxColor(PackedColor(0x88FF8800u));
  TextureHints hints = FormatHints(TexFormARGB4444);
  std::vector<uint8_t> bytes = SaveBytes(src, hints, true);
  ParsedPaa p = ParsePaa(bytes);
  EXPECT_EQ(p.TagWord("MAXC"), 0xFFFFFFFFu);
  Picture back;
  ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);
  // Alpha 0x88 x 0x88/255 = 72.5 -> 72 -> 4-bit 4 -> 68.
  EXPECT_EQ(back.Pixels()[0].value, 0x88FF8800u);
  EXPECT_EQ(back.Pixels()[1].value, 0x44FF8800u);
  // White again after loading, which shows that the scaling now sits in the pixels alone.
  EXPECT_EQ(back.GetMaxColorRaw().value, 0xFFFFFFFFu);
}

TEST(PaaWrite, ProceduralTextAndAverageAreWritten)
{
  Picture src = Pattern(8, 8, Opaque);
  src.SetProcedural("rgb(u, v, 0)");
  TextureHints hints = FormatHints(TexFormARGB1555);
  // The average is worked out on a copy, so src goes to the writer without one having been asked
  // of it.
  Picture expectAvg(src);
  PackedColor avg = expectAvg.CalcAverageColor();
  std::vector<uint8_t> bytes = SaveBytes(src, hints, true);
  ParsedPaa p = ParsePaa(bytes);
  ASSERT_TRUE(p.HasTag("PROC"));
  // Compares the whole tag, so the text has to be stored at its exact length, without a closing
  // zero.
  EXPECT_EQ(std::string(p.tags["PROC"].begin(), p.tags["PROC"].end()), "rgb(u, v, 0)");
  EXPECT_EQ(p.TagWord("AVGC"), avg.value);
  Picture back;
  ASSERT_EQ(ReadBytes(bytes, back, 0, true), 0);
  EXPECT_EQ(std::string(back.GetProcedural().Data()), "rgb(u, v, 0)");
  EXPECT_EQ(back.GetAverageColorRaw().value, avg.value);
}

TEST(PaaWrite, RefusesWhatCannotBeWritten)
{
  TextureHints hints;
  hints._format = TexFormARGB1555;
  int rc = 0;
  Picture empty;
  std::vector<uint8_t> bytes = SaveBytes(empty, hints, true, &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(bytes.empty());

  LogCapture log;
  // 32768 is 0x8000, the bit that marks an LZO level in the width field, so 32767 is the widest a
  // header can express. The picture has to be refused before any byte is written.
  Picture wide = MakePictureBy(32768, 2, [](int, int) { return PackedColor(0xFF000000u); });
  bytes = SaveBytes(wide, hints, true, &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(log.Text().find("too large"), std::string::npos);
}

TEST(PaaWrite, ResizeFilled)
{
  // Four different pixels tell the two behaviours apart: at an unchanged size they are kept, while
  // a new size fills everything with the first one. An empty picture has no first pixel and stays
  // empty.
  Picture p = MakePicture(2, 2, {0x01020304u, 5, 6, 7});
  p.ResizeFilled(2, 2);
  EXPECT_EQ(p.Pixels()[1].value, 5u);
  p.ResizeFilled(4, 1);
  ASSERT_EQ(p.Width(), 4);
  ASSERT_EQ(p.Height(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Pixels()[i].value, 0x01020304u);
  Picture empty;
  empty.ResizeFilled(4, 4);
  EXPECT_EQ(empty.Width(), 0);
}

// With default hints the graded picture turns into DXT1, as it does when written as .pac, and not
// into the DXT5 of a .paa. The second picture must stay indexed instead of being expanded to
// pixels.
TEST(PaaWrite, ConvertViaPaaReadsBackTheKindWritten)
{
  Picture p = Pattern(16, 16, Graded);
  TextureHints hints;
  p.ConvertViaPaa(hints);
  EXPECT_EQ(p.GetFormat(), TexFormDXT1);
  EXPECT_EQ(p.Width(), 16);

  Picture q = Pattern(16, 16, OnOff);
  hints._format = TexFormP8;
  q.ConvertViaPaa(hints);
  EXPECT_EQ(q.GetFormat(), TexFormP8);
  EXPECT_EQ(q.Width(), 16);
  EXPECT_TRUE(q.HasIndices());
}

TEST(PaaWrite, ConvertViaPaaEqualsTheTopLevelOfAWholeFile)
{
  // Converting in memory writes the top level only; what is read back must
  // be what a whole file gives at level 0, and later saves keep every level.
  const TexFormat formats[] = {TexFormDXT1, TexFormDXT5, TexFormARGB4444, TexFormARGB1555, TexFormAI88, TexFormP8};
  for (TexFormat format : formats)
  {
    TextureHints hints;
    hints._format = format;
    Picture converted = Pattern(512, 256, Graded);
    // Taken before the conversion, which replaces the pixels of the picture it is called on.
    Picture saved(converted);
    converted.ConvertViaPaa(hints);
    QOStrStream out;
    ASSERT_EQ(saved.SavePaa(out, hints, false), 0);
    Picture back;
    QIStrStream in(out.str(), out.pcount());
    ASSERT_EQ(back.LoadPaaStream(in, 0, false), 0);
    SCOPED_TRACE(static_cast<int>(format));
    ASSERT_EQ(converted.Width(), back.Width());
    ASSERT_EQ(converted.Height(), back.Height());
    EXPECT_EQ(converted.GetFormat(), back.GetFormat());
    // Pixel pictures are compared at four bytes a pixel; P8 has no pixels, only one index byte for
    // each.
    if (back.HasPixels())
      EXPECT_EQ(0, memcmp(converted.Pixels(), back.Pixels(), size_t(back.Width()) * back.Height() * 4));
    else
      EXPECT_EQ(0, memcmp(converted.Indices(), back.Indices(), size_t(back.Width()) * back.Height()));
    Picture level1;
    // The first stream has already been read from, so level 1 gets a fresh one over the same
    // bytes.
    QIStrStream again(out.str(), out.pcount());
    EXPECT_EQ(level1.LoadPaaStream(again, 1, false), 0);
    EXPECT_EQ(level1.Width(), 256);
  }
}

TEST(PaaWrite, SaveByNameUsesHintsAndReportsFailures)
{
  TempDir dir;
  Picture p = Pattern(64, 64, Graded);
  // Without hints the name's ending decides: graded alpha becomes DXT5 in .paa and DXT1 in .PAC,
  // whose capitals must not matter. Each save works on a temporary copy, so p stays as it was.
  ASSERT_EQ(Picture(p).Save(dir.File("a.paa").c_str()), 0);
  Picture back;
  ASSERT_EQ(back.Load(dir.File("a.paa").c_str(), 0), 0);
  EXPECT_EQ(back.GetFormat(), TexFormDXT5);
  ASSERT_EQ(Picture(p).Save(dir.File("a.PAC").c_str()), 0);
  ASSERT_EQ(back.Load(dir.File("a.PAC").c_str(), 0), 0);
  EXPECT_EQ(back.GetFormat(), TexFormDXT1);

  RString error;
  LogCapture log;
  std::string missing = dir.File("no/such/folder/x.paa");
  EXPECT_EQ(Picture(p).Save(missing.c_str(), nullptr, &error), -1);
  // The caller's text has to begin with this phrase and, unlike the log line, does not name the
  // path there. What follows the bracket is left unchecked.
  EXPECT_EQ(std::string(error.Data()).rfind("Cannot open for writing (", 0), 0u) << error.Data();
  EXPECT_NE(log.Text().find("Cannot open " + missing + " for writing ("), std::string::npos) << log.Text();
}

TEST(PaaWrite, FailedSaveKeepsTheOldFile)
{
  TempDir dir;
  std::string target = dir.File("keep.paa");
  ASSERT_TRUE(WriteFileText(target, "old content"));
  TextureHints hints;
  hints._format = TexFormARGB1555;

  // A refused picture writes nothing.
  Picture wide = MakePictureBy(32768, 2, [](int, int) { return PackedColor(0xFF000000u); });
  EXPECT_EQ(wide.Save(target.c_str(), &hints), -1);
  EXPECT_EQ(ReadFileBytes(target), std::vector<unsigned char>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));

  // A write cut short by the file-size limit fails and leaves the old file.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  // Going over the file-size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, and Save can report it.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  uint32_t seed = 1;
  // 128x128 at two bytes a pixel is 32768 bytes, and noise hardly packs, so the file cannot fit
  // under 4096.
  Picture noise = MakePictureBy(128, 128, [&](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return PackedColor(seed | 0xFF000000u);
  });
  RString error;
  int rc = noise.Save(target.c_str(), &hints, &error);
  // Limit and signal handler belong to the whole process, so both are put back before the checks.
  // Only the soft limit was lowered, which is why it may be raised again.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(rc, -1);
  EXPECT_STREQ(error.Data(), "Failed to close output stream");
  EXPECT_EQ(ReadFileBytes(target).size(), 11u);
}

TEST(PaaWrite, ConverterWritesHintedPaaAndKeepsTags)
{
  TempDir dir;
  std::string tga = dir.File("src.tga"), paa = dir.File("dst.paa"), again = dir.File("again.paa");
  Picture src = Pattern(32, 32, Opaque);
  ASSERT_EQ(WriteTga(tga.c_str(), 32, 32, reinterpret_cast<const uint32_t *>(src.Pixels())), 0);
  CMorwickCommandLineInfo info;
  // Parameters arrive one by one, as a flag, then the source, then the destination marked as the
  // last. RunConversion needs all three to be in place.
  info.ParseParam("-convert", true, false);
  info.ParseParam(tga.c_str(), false, false);
  info.ParseParam(paa.c_str(), false, true);
  ASSERT_TRUE(info.RunConversion());
  EXPECT_FALSE(info.Failed());
  ParsedPaa p = ParsePaa(ReadFileBytes(paa));
  EXPECT_EQ(p.typeWord, 0xFF01);
  // 32, 16, 8 and 4: DXT1 ends at one block.
  EXPECT_EQ(p.levels.size(), 4u);

  // PAA to PAA: the tags the picture carries survive.
  Picture withProc = Pattern(32, 32, Graded);
  withProc.SetProcedural("proc text");
  TextureHints hints;
  hints._format = TexFormARGB4444;
  ASSERT_EQ(withProc.Save(paa.c_str(), &hints), 0);
  CMorwickCommandLineInfo info2;
  info2.ParseParam("-convert", true, false);
  info2.ParseParam(paa.c_str(), false, false);
  info2.ParseParam(again.c_str(), false, true);
  ASSERT_TRUE(info2.RunConversion());
  ParsedPaa q = ParsePaa(ReadFileBytes(again));
  // The converter's output is held against the file it was made from, parsed the same way, so both
  // sides of the comparison come from written bytes.
  ParsedPaa first = ParsePaa(ReadFileBytes(paa));
  EXPECT_EQ(q.tags["PROC"], first.tags["PROC"]);
  EXPECT_TRUE(q.HasTag("FLAG"));
  EXPECT_EQ(q.TagWord("MAXC"), 0xFFFFFFFFu);
}

TEST(PaaWrite, ConverterReportsBadPaletteIndex)
{
  // A P8 file in the run-length form whose second index lies beyond its
  // two-entry palette.
  TempDir dir;
  std::string pac = dir.File("bad.pac"), out = dir.File("out.pac");
  ByteBuilder b;
  // No type word here: the first word, 2, is the palette count, followed by two 24-bit entries.
  b.U16(2).U24(0x112233).U24(0x445566);
  // A level of 2x1 with three data bytes: a control byte, then the indices 0 and 9. Only 0 and 1
  // exist in the palette, so the second pixel has no colour.
  b.U16(2).U16(1).U24(3).U8(0x01).U8(0).U8(9);
  b.U16(0).U16(0).U16(0);
  ASSERT_TRUE(WriteFileBytes(pac, b.bytes));
  CMorwickCommandLineInfo info;
  info.ParseParam("-convert", true, false);
  info.ParseParam(pac.c_str(), false, false);
  info.ParseParam(out.c_str(), false, true);
  StderrCapture err;
  testing::internal::CaptureStdout();
  // True says only that a conversion was asked for and carried out; its failure shows in Failed().
  // The bad index goes to standard output, the failed save to standard error, and no output file
  // may remain.
  ASSERT_TRUE(info.RunConversion());
  std::string stdoutText = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stdoutText, "Pallete color error.\n");
  EXPECT_NE(err.Finish().find("Error while saving " + out), std::string::npos);
  EXPECT_TRUE(info.Failed());
  EXPECT_FALSE(FileExists(out));
}

/*
 * Checks how Picture reads PAA and PAC data by giving it files assembled byte by byte, so that the
 * expected pixels, colours and flags are known without the writer. Small helpers append tags,
 * levels and the end marker to a buffer, and LoadBytes runs the buffer through LoadPaaStream into
 * a fresh picture. The tests share one convention for the result: 0 means the wanted level was
 * read, 1 that the file ends before that level, and -1 that the file or the level is bad. The
 * first tests cover each layout and its rules; the later ones cut, overwrite and enlarge fields of
 * valid files and expect an orderly result for each.
 */
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <cstring>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"
#include "img/Picture/tga.h"
#include "tests/support/testSupport.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// Takes alpha first, the order in which the 16-bit formats and the swizzle comments are written,
// while the PackedColor constructor takes it last.
PackedColor Argb(int a, int r, int g, int b) { return PackedColor(r, g, b, a); }

// The texture LZSS form using literals only: groups of eight literals under
// a flag byte, then the sum of the bytes taken as signed values.
Bytes LiteralLzss(const Bytes &data)
{
  // Ten bytes become a flag byte 0xFF with eight literals, a flag byte 0x03 with two, and four
  // bytes of sum: 16 in all. Empty input gives just the four sum bytes.
  Bytes out;
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 8)
  {
    size_t n = data.size() - i < 8 ? data.size() - i : 8;
    // One set bit for each literal in the group, from the lowest bit up.
    out.push_back(static_cast<unsigned char>((1u << n) - 1));
    for (size_t k = 0; k < n; ++k)
    {
      out.push_back(data[i + k]);
      // The cast to signed char makes 0xFF count as -1. The sum is kept unsigned so that it wraps
      // without undefined behaviour.
      sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i + k])));
    }
  }
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(sum >> (8 * k)));
  return out;
}

// Packs data as LZO1X for levels that carry the 0x8000 flag in their width. The library requires
// lzo_init() to succeed before any other call.
Bytes Lzo999(const Bytes &data)
{
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
  // This is the library's worst-case size for data that does not compress: 64 bytes need room for
  // 135. The buffer is cut to the real length, which the compressor leaves in n.
  Bytes out(data.size() + data.size() / 16 + 64 + 3);
  lzo_uint n = out.size();
  EXPECT_EQ(lzo1x_999_compress(data.data(), data.size(), out.data(), &n, work.data()), LZO_E_OK);
  out.resize(n);
  return out;
}

Bytes Words(std::initializer_list<unsigned> words)
{
  ByteBuilder b;
  for (unsigned w : words) b.U16(w);
  return b.bytes;
}

// A tag record; the name is the four-letter number (written reversed).
void Tag(ByteBuilder &b, uint32_t name, const Bytes &data)
{
  // A record is the marker, the name, the length of the data and the data itself, so its header
  // takes 12 bytes. The length covers the data only.
  b.U32(0x54414747).U32(name).U32(static_cast<unsigned>(data.size())).Raw(data);
}

Bytes U32Bytes(uint32_t v) { return ByteBuilder().U32(v).bytes; }

// Takes the raw width field, not the width, because its top bit 0x8000 marks LZO data: 0x8000 | 8
// is a packed level 8 wide. The header is 7 bytes, two sizes and a 24-bit length, and the offsets
// computed in the tests below count on that.
void Level(ByteBuilder &b, unsigned widthField, unsigned height, const Bytes &data)
{
  b.U16(widthField).U16(height).U24(static_cast<unsigned>(data.size())).Raw(data);
}

// A level header of zero sizes followed by one more zero word. Its 6 bytes are what the tests
// subtract to find the end of the last level.
void End(ByteBuilder &b) { b.U16(0).U16(0).U16(0); }

// Keeps the picture together with the result, so that a test can also check what a failed or
// missing read left in the picture.
struct Loaded
{
  Picture pic;
  int result;
};

// Each call starts with a new picture and a new stream, so nothing carries over from one level to
// the next. The flag isPaa matters for files without a type word, which are read as ARGB4444 when
// it is set and as palette files when it is not.
Loaded LoadBytes(const Bytes &file, int level, bool isPaa)
{
  Loaded l;
  QIStrStream in(file.data(), static_cast<int>(file.size()));
  l.result = l.pic.LoadPaaStream(in, level, isPaa);
  return l;
}

// Appends the 8 bytes of colour in a DXT block: two 5:6:5 endpoints, then two index bits per pixel
// with pixel 0 in the lowest bits.
void PutColorHalf(Bytes &out, uint16_t c0, uint16_t c1, uint32_t indices)
{
  ByteBuilder b;
  b.U16(c0).U16(c1).U32(indices);
  out.insert(out.end(), b.bytes.begin(), b.bytes.end());
}

// A DXT1 block: red and blue endpoints (four colours), pixel i at index i % 4.
Bytes RedBlueBlock()
{
  uint32_t idx = 0;
  // Each row of four pixels gives the byte 0xE4, so the whole word is 0xE4E4E4E4.
  for (int i = 0; i < 16; ++i) idx |= static_cast<uint32_t>(i % 4) << (2 * i);
  Bytes b;
  // The first endpoint must be the larger number: DXT1 then has four colours, while the other
  // order gives three and a transparent one.
  PutColorHalf(b, 0xF800, 0x001F, idx);
  return b;
}
// The palette of that block by index. Entries 2 and 3 lie one and two thirds of the way from red
// to blue: 2 * 255 / 3 = 170 and 255 / 3 = 85.
const PackedColor RedBlue[4] = {Argb(255, 255, 0, 0), Argb(255, 0, 0, 255), Argb(255, 170, 0, 85),
                                Argb(255, 85, 0, 170)};

// A DXT5 block: white, alpha 255..0 in eight steps, pixel i at index i % 8.
Bytes AlphaRampBlock(int a0 = 255, int a1 = 0)
{
  // The two alpha endpoints come first. When a0 is larger than a1 the block has eight graded
  // values; otherwise it has six, and indices 6 and 7 mean 0 and 255.
  Bytes b = {static_cast<unsigned char>(a0), static_cast<unsigned char>(a1)};
  uint64_t bits = 0;
  // Sixteen indices of three bits make 48 bits, written below as six bytes with the lowest first.
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(i % 8) << (3 * i);
  for (int i = 0; i < 6; ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  PutColorHalf(b, 0xFFFF, 0xFFFF, 0);
  return b;
}
// Alpha by index for the endpoints 255 and 0. Entries 2 to 7 are sevenths rounded to the nearest:
// 6 * 255 / 7 = 218.6 gives 219, and 255 / 7 = 36.4 gives 36.
const int AlphaRamp[8] = {255, 0, 219, 182, 146, 109, 73, 36};

Bytes Repeat(const Bytes &block, int times)
{
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Typed DXT1 4 x 4 with every kind of tag.
Bytes TaggedDxt1(const Bytes &swizzle = {TSRed, TSAlpha, TSGreen, TSBlue})
{
  ByteBuilder b;
  b.U16(0xFF01);
  Tag(b, 0x41564743, U32Bytes(0x80402010));         // AVGC
  Tag(b, 0x4D415843, U32Bytes(0x00804020));         // MAXC, alpha 0
  Tag(b, 0x51575859, Bytes(10, 0x47));              // unknown, 10 bytes
  Tag(b, 0x464C4147, U32Bytes(1));                  // FLAG
  Tag(b, 0x4F464653, Bytes(64, 0));                 // OFFS
  Tag(b, 0x5357495A, swizzle);                      // SWIZ
  // The palette count, which follows the tags even in a file without a palette. The levels start
  // right after it.
  b.U16(0);
  Level(b, 4, 4, RedBlueBlock());
  End(b);
  return b.bytes;
}

// Two LZSS levels of 16-bit words (2 x 2 and 1 x 1) behind a type word.
Bytes Typed16(unsigned type, const Bytes &level0Words, const Bytes &level1Words)
{
  // Level 0 needs four words and level 1 one word to match the sizes written here. The data of
  // level 0 starts at offset 11: type word, palette count and a 7-byte level header.
  ByteBuilder b;
  b.U16(type).U16(0);
  Level(b, 2, 2, LiteralLzss(level0Words));
  Level(b, 1, 1, LiteralLzss(level1Words));
  End(b);
  return b.bytes;
}

Bytes PaletteBytes()
{
  // A count and three 24-bit colours, 11 bytes in all. The first entry is the key colour, which
  // reads back as TransparentKey, while the others become opaque.
  return ByteBuilder().U16(3).U24(0xFF00FF).U24(0x102030).U24(0xABCDEF).bytes;
}
} // namespace

TEST(PaaRead, TypedDxt1WithEveryTag)
{
  Loaded l = LoadBytes(TaggedDxt1(), 0, true);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.pic.Width(), 4);
  EXPECT_EQ(l.pic.Height(), 4);
  EXPECT_EQ(l.pic.GetFormat(), TexFormDXT1);
  EXPECT_FALSE(l.pic.IsPremultiplied());
  EXPECT_EQ(l.pic.GetAverageColorRaw(), PackedColor(0x80402010));
  // The tag holds 0x00804020; its zero alpha is read as opaque.
  EXPECT_EQ(l.pic.GetMaxColorRaw(), PackedColor(0xFF804020));
  // The recorded swizzle (R, A, G, B) is undone: alpha and red swap back.
  for (int i = 0; i < 16; ++i)
  {
    PackedColor c = RedBlue[i % 4];
    // The alpha expected is the stored red and the red expected is the stored alpha. Stored blue
    // (255, 0, 0, 255) therefore reads as Argb(0, 255, 0, 255).
    EXPECT_EQ(l.pic.Pixels()[i], Argb(c.R8(), c.A8(), c.G8(), c.B8())) << i;
  }
}

TEST(PaaRead, TagRules)
{
  struct Case
  {
    const char *what;
    uint32_t name;
    Bytes data;
    // Without a usable tag the average stays 0 and the maximum stays white, which is what the
    // cases of a wrong length expect.
    PackedColor average, maximum;
  } cases[] = {
    {"MAXC without alpha", 0x4D415843, U32Bytes(0x00FFFFFF), PackedColor(0), PackedWhite},
    {"MAXC of other length", 0x4D415843, Bytes(8, 0x11), PackedColor(0), PackedWhite},
    {"AVGC of other length", 0x41564743, Bytes(3, 0x11), PackedColor(0), PackedWhite},
    {"AVGC", 0x41564743, U32Bytes(0xFF00FF00), PackedColor(0xFF00FF00), PackedWhite},
  };
  for (const Case &c : cases)
  {
    ByteBuilder b;
    b.U16(0xFF01);
    Tag(b, c.name, c.data);
    // This tag follows the one under test, so it is found only if the reader stepped over exactly
    // the length of the first, whether it used that tag or not.
    Tag(b, 0x50524F43, Bytes{'a', '=', '1', ';'}); // PROC
    b.U16(0);
    Level(b, 4, 4, RedBlueBlock());
    End(b);
    Loaded l = LoadBytes(b.bytes, 0, true);
    ASSERT_EQ(l.result, 0) << c.what;
    EXPECT_EQ(l.pic.GetAverageColorRaw(), c.average) << c.what;
    EXPECT_EQ(l.pic.GetMaxColorRaw(), c.maximum) << c.what;
    EXPECT_STREQ(l.pic.GetProcedural().Data(), "a=1;") << c.what;
    EXPECT_EQ(l.pic.Pixels()[0], RedBlue[0]) << c.what;
  }
}

TEST(PaaRead, SwizzleCodesThatCannotBeUndoneAreKept)
{
  // A constant alpha and codes a file made up (9, 200) leave the stored channels.
  Loaded l = LoadBytes(TaggedDxt1({TSOne, 9, 200, TSBlue}), 0, true);
  ASSERT_EQ(l.result, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(l.pic.Pixels()[i], RedBlue[i % 4]) << i;
  // A SWIZ tag cut short by the end of the file: the read fails cleanly.
  Bytes cut = TaggedDxt1();
  // The name lies reversed in the file, so the search is for Z, I, W, S. Zero can stand for "not
  // found" because the file begins with its type word.
  size_t swizAt = 0;
  for (size_t i = 0; i + 4 <= cut.size(); ++i)
    if (cut[i] == 'Z' && cut[i + 1] == 'I' && cut[i + 2] == 'W' && cut[i + 3] == 'S') swizAt = i;
  ASSERT_GT(swizAt, 0u);
  // Keeps the name, the length and two of the four swizzle bytes.
  cut.resize(swizAt + 8 + 2);
  EXPECT_EQ(LoadBytes(cut, 0, true).result, -1);
}

TEST(PaaRead, Dxt5LzoLevelsAndPremultipliedKinds)
{
  Bytes level0 = Repeat(AlphaRampBlock(), 4); // 8 x 8
  Bytes level1 = AlphaRampBlock(0, 255);      // 4 x 4, six-value mode
  // Both types hold the same kind of blocks and report TexFormDXT5; the premultiplied flag alone
  // tells them apart.
  for (unsigned type : {0xFF05u, 0xFF04u})
  {
    ByteBuilder b;
    b.U16(type);
    Tag(b, 0x5357495A, Bytes{TSRed, TSAlpha, TSGreen, TSBlue});
    b.U16(0);
    Level(b, 0x8000 | 8, 8, Lzo999(level0));
    Level(b, 0x8000 | 4, 4, Lzo999(level1));
    End(b);
    Loaded top = LoadBytes(b.bytes, 0, true);
    ASSERT_EQ(top.result, 0);
    EXPECT_EQ(top.pic.Width(), 8);
    EXPECT_EQ(top.pic.GetFormat(), TexFormDXT5);
    EXPECT_EQ(top.pic.IsPremultiplied(), type == 0xFF04u);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(top.pic.Pixels()[y * 8 + x], Argb(255, AlphaRamp[((y % 4) * 4 + x % 4) % 8], 255, 255));
    // Passing false for isPaa changes nothing here, since the type word already settles the
    // layout.
    Loaded second = LoadBytes(b.bytes, 1, false);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.pic.Width(), 4);
    EXPECT_EQ(second.pic.Height(), 4);
    // Six-value mode from 0 to 255: the four values between are fifths, 255 / 5 = 51 apart, and
    // the last two are the fixed 0 and 255.
    const int up[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    // The recorded swizzle (R, A, G, B) is undone: red and alpha swap back.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(second.pic.Pixels()[i], Argb(255, up[i % 8], 255, 255)) << i;
  }
}

TEST(PaaRead, Dxt3RawAndDxt2Premultiplied)
{
  Bytes block;
  // Each byte holds two pixels of 4-bit alpha, the earlier one in the low half: i = 3 gives 0x76
  // for pixels 6 and 7. Pixel i thus has alpha i, which widens to 17 * i, from 0 to 255.
  for (int i = 0; i < 8; ++i) block.push_back(static_cast<unsigned char>((2 * i) | ((2 * i + 1) << 4)));
  PutColorHalf(block, 0x0000, 0xF800, 0xFFFFFFFF); // c0 < c1: index 3 is the midpoint
  for (unsigned type : {0xFF03u, 0xFF02u})
  {
    ByteBuilder b;
    b.U16(type).U16(0);
    Level(b, 4, 4, block);
    End(b);
    Loaded l = LoadBytes(b.bytes, 0, true);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.pic.GetFormat(), TexFormDXT3);
    EXPECT_EQ(l.pic.IsPremultiplied(), type == 0xFF02u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(l.pic.Pixels()[i], Argb(17 * i, 127, 0, 0)) << i;
  }
}

TEST(PaaRead, LzoLevelMustFillTheLevelExactly)
{
  Bytes blocks = Repeat(AlphaRampBlock(), 4);
  // 48 of the 64 bytes an 8 x 8 level needs: the stream itself unpacks without error but leaves
  // the level partly empty.
  Bytes shortData(blocks.begin(), blocks.end() - 16);
  Bytes corrupt = Lzo999(blocks);
  corrupt[corrupt.size() / 2] ^= 0xFF;
  // An LZO1X stream closes with a three-byte end marker, which this cuts off in addition to the
  // byte changed above.
  corrupt.resize(corrupt.size() - 3);
  for (const Bytes &packed : {Lzo999(shortData), corrupt})
  {
    ByteBuilder b;
    b.U16(0xFF05).U16(0);
    Level(b, 0x8000 | 8, 8, packed);
    End(b);
    EXPECT_EQ(LoadBytes(b.bytes, 0, true).result, -1);
  }
}

TEST(PaaRead, DxtSidesMustBeMultiplesOfFour)
{
  ByteBuilder b;
  b.U16(0xFF01).U16(0);
  // Two blocks are enough data for 8 x 4, so it is the width of 6 that makes the read fail, not a
  // lack of bytes.
  Level(b, 6, 4, Repeat(RedBlueBlock(), 2));
  End(b);
  EXPECT_EQ(LoadBytes(b.bytes, 0, true).result, -1);
}

TEST(PaaRead, SixteenBitLevels)
{
  struct Case
  {
    unsigned type;
    TexFormat format;
    Bytes words;
    // Narrow channels are widened to the full range: a 4-bit value is multiplied by 17, so 0x1234
    // gives 0x11, 0x22, 0x33, 0x44, and a 5-bit 1 becomes 255 / 31, rounded to 8. AI88 has alpha
    // in the high byte and one grey value for all three colours.
    PackedColor expected[4];
  } cases[] = {
    {0x4444, TexFormARGB4444, Words({0xF0F0, 0x0F0F, 0x1234, 0xFFFF}),
     {Argb(255, 0, 255, 0), Argb(0, 255, 0, 255), Argb(0x11, 0x22, 0x33, 0x44), PackedWhite}},
    {0x1555, TexFormARGB1555, Words({0x8000, 0x7FFF, 0x801F, 0x0421}),
     {Argb(255, 0, 0, 0), Argb(0, 255, 255, 255), Argb(255, 0, 0, 255), Argb(0, 8, 8, 8)}},
    {0x8080, TexFormAI88, Words({0xFF4C, 0x0080, 0x12FF, 0x0000}),
     {Argb(255, 76, 76, 76), Argb(0, 128, 128, 128), Argb(0x12, 255, 255, 255), PackedColor(0)}},
  };
  for (const Case &c : cases)
  {
    Bytes file = Typed16(c.type, c.words, Words({0xFFFF}));
    Loaded l = LoadBytes(file, 0, true);
    ASSERT_EQ(l.result, 0) << c.type;
    EXPECT_EQ(l.pic.GetFormat(), c.format);
    EXPECT_FALSE(l.pic.IsPremultiplied());
    ASSERT_EQ(l.pic.Width(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.pic.Pixels()[i], c.expected[i]) << c.type << " " << i;
    Loaded small = LoadBytes(file, 1, false);
    ASSERT_EQ(small.result, 0);
    EXPECT_EQ(small.pic.Width(), 1);
    EXPECT_EQ(small.pic.GetFormat(), c.format);
  }
}

// A bad sum counts only for the level that is asked for; the reader must still step over a damaged
// level to reach the next.
TEST(PaaRead, ResultSpeaksOfTheWantedLevelOnly)
{
  Bytes file = Typed16(0x4444, Words({1, 2, 3, 4}), Words({5}));
  // Break the sum of level 1 (its last byte before the end marker).
  Bytes badSecond = file;
  // The end marker takes the last 6 bytes, so the seventh from the end is the top byte of the sum
  // of level 1.
  badSecond[badSecond.size() - 7] ^= 1;
  EXPECT_EQ(LoadBytes(badSecond, 0, true).result, 0);
  EXPECT_EQ(LoadBytes(badSecond, 1, true).result, -1);
  // Break the sum of level 0: level 1 still reads.
  Bytes badFirst = file;
  // Type word, palette count, level header and packed data: 2 + 2 + 7 + 13 - 1 = 23. The packed
  // size is one flag byte, eight literals and four sum bytes.
  size_t sumOfFirst = 2 + 2 + 7 + LiteralLzss(Words({1, 2, 3, 4})).size() - 1;
  badFirst[sumOfFirst] ^= 1;
  Loaded first = LoadBytes(badFirst, 0, true);
  EXPECT_EQ(first.result, -1);
  Loaded second = LoadBytes(badFirst, 1, true);
  EXPECT_EQ(second.result, 0);
  // The word 0x0005 has only its blue nibble set, and 5 * 17 = 85.
  EXPECT_EQ(second.pic.Pixels()[0], Argb(0, 0, 0, 85));
}

// A legacy file has no type word: it starts with its tags or, without any, with the palette count,
// and its levels are ARGB4444.
TEST(PaaRead, LegacyArgb4444)
{
  ByteBuilder b;
  Tag(b, 0x5357495A, Bytes{TSRed, TSAlpha, TSGreen, TSBlue});
  b.U16(1).U24(0x123456); // a palette, which is skipped
  Level(b, 2, 1, LiteralLzss(Words({0xF0F0, 0x1234})));
  Level(b, 1, 1, LiteralLzss(Words({0x8421})));
  End(b);
  Loaded l = LoadBytes(b.bytes, 0, true);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.pic.GetFormat(), TexFormARGB4444);
  EXPECT_EQ(l.pic.PaletteCount(), 0);
  EXPECT_EQ(l.pic.Width(), 2);
  EXPECT_EQ(l.pic.Height(), 1);
  EXPECT_EQ(l.pic.Pixels()[0], Argb(0, 255, 255, 0)); // alpha and red swapped back
  EXPECT_EQ(l.pic.Pixels()[1], Argb(0x22, 0x11, 0x33, 0x44));
  Loaded second = LoadBytes(b.bytes, 1, true);
  ASSERT_EQ(second.result, 0);
  // 0x8421 is stored as alpha 0x88 and red 0x44, which change places.
  EXPECT_EQ(second.pic.Pixels()[0], Argb(0x44, 0x88, 0x22, 0x11));
  Loaded missing = LoadBytes(b.bytes, 2, true);
  EXPECT_EQ(missing.result, 1);
  EXPECT_FALSE(missing.pic.HasPixels());
  EXPECT_EQ(missing.pic.Width(), 0);
  // Not a ".pac" layout: a palette file needs its colours and P8 levels.
  EXPECT_EQ(LoadBytes(b.bytes, 0, false).result, -1);
}

TEST(PaaRead, LegacyWithBadSumOnItsOnlyLevelFails)
{
  Bytes packed = LiteralLzss(Words({0xF0F0, 0x1234}));
  packed.back() ^= 0x40;
  ByteBuilder b;
  // A palette count of zero with no type word and no tags before it, the shortest start a legacy
  // file can have.
  b.U16(0);
  Level(b, 2, 1, packed);
  End(b);
  EXPECT_EQ(LoadBytes(b.bytes, 0, true).result, -1);
}

TEST(PaaRead, PaletteFileWithLzssAndRunLengthLevels)
{
  ByteBuilder b;
  Tag(b, 0x5357495A, Bytes{TSRed, TSAlpha, TSGreen, TSBlue}); // read and ignored
  b.Raw(PaletteBytes());
  // This pair stands where a level header would and announces that the next level is packed with
  // LZSS; the real sizes follow in that level's own header. The level after it has no such pair
  // and is read as run-length data.
  b.U16(1234).U16(8765);
  Level(b, 2, 2, LiteralLzss(Bytes{0, 1, 2, 1}));
  // A record byte with the top bit set repeats one value, the others introduce literals, and the
  // low seven bits hold the count less one. So 0x81 0x07 gives 7, 7 and 0x01 0x05 0x06 gives 5, 6.
  Level(b, 4, 1, Bytes{0x81, 0x07, 0x01, 0x05, 0x06});
  End(b);
  Loaded l = LoadBytes(b.bytes, 0, false);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.pic.GetFormat(), TexFormP8);
  EXPECT_TRUE(l.pic.IsPremultiplied());
  ASSERT_EQ(l.pic.PaletteCount(), 3);
  EXPECT_EQ(l.pic.Palette()[0], TransparentKey);
  EXPECT_EQ(l.pic.Palette()[1], PackedColor(0xFF102030));
  EXPECT_EQ(l.pic.Palette()[2], PackedColor(0xFFABCDEF));
  ASSERT_TRUE(l.pic.HasIndices());
  EXPECT_FALSE(l.pic.HasPixels());
  const uint8_t top[4] = {0, 1, 2, 1};
  EXPECT_EQ(memcmp(l.pic.Indices(), top, 4), 0);
  Loaded rle = LoadBytes(b.bytes, 1, false);
  ASSERT_EQ(rle.result, 0);
  EXPECT_EQ(rle.pic.Width(), 4);
  EXPECT_EQ(rle.pic.Height(), 1);
  const uint8_t expected[4] = {7, 7, 5, 6};
  EXPECT_EQ(memcmp(rle.pic.Indices(), expected, 4), 0);
  Loaded missing = LoadBytes(b.bytes, 2, false);
  EXPECT_EQ(missing.result, 1);
  EXPECT_EQ(missing.pic.Width(), 0);
  EXPECT_FALSE(missing.pic.HasIndices());
}

TEST(PaaRead, RunLengthRecordsMustStayInsideTheLevel)
{
  const Bytes cases[] = {
    {0x84, 0x07},                   // a run of 5 into 4 bytes
    {0x01, 0x07, 0x07, 0x04, 1, 2}, // literals past the end
    {0x81, 0x07},                   // the stream ends before the level is full
  };
  for (const Bytes &records : cases)
  {
    ByteBuilder b;
    b.Raw(PaletteBytes());
    b.U16(4).U16(1).U24(static_cast<unsigned>(records.size())).Raw(records);
    // The third case, known by its first byte, gets no end marker so that the data really stops
    // there. The other two do get one, so their failure comes from a record that overruns the
    // level and not from the end of the file.
    if (records.size() != 2 || records[0] != 0x81) End(b);
    Loaded l = LoadBytes(b.bytes, 0, false);
    EXPECT_EQ(l.result, -1);
    EXPECT_FALSE(l.pic.HasIndices());
  }
}

TEST(PaaRead, CorruptWantedPaletteLevelFails)
{
  Bytes packed = LiteralLzss(Bytes{0, 1, 2, 1});
  packed.back() ^= 1;
  ByteBuilder b;
  b.Raw(PaletteBytes());
  b.U16(1234).U16(8765);
  Level(b, 2, 2, packed);
  // One literal with the value 2, enough for a 1 x 1 level. It must still read although the level
  // before it has a bad sum.
  Level(b, 1, 1, Bytes{0x00, 0x02});
  End(b);
  EXPECT_EQ(LoadBytes(b.bytes, 0, false).result, -1);
  EXPECT_EQ(LoadBytes(b.bytes, 1, false).result, 0);
}

TEST(PaaRead, MissingLevelLeavesThePictureEmpty)
{
  Bytes file = Typed16(0x4444, Words({1, 2, 3, 4}), Words({5}));
  for (bool isPaa : {true, false})
  {
    Loaded l = LoadBytes(file, 5, isPaa);
    EXPECT_EQ(l.result, 1) << isPaa;
    EXPECT_EQ(l.pic.Width(), 0);
    EXPECT_EQ(l.pic.Height(), 0);
    EXPECT_FALSE(l.pic.HasPixels());
  }
  // This file has a single level, so level 1 is the first one missing.
  EXPECT_EQ(LoadBytes(TaggedDxt1(), 1, true).result, 1);
  // A negative level is an error, not a missing level.
  EXPECT_EQ(LoadBytes(file, -1, true).result, -1);
}

TEST(PaaRead, FilesByExtension)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.paa"), TaggedDxt1()));
  ByteBuilder p8;
  p8.Raw(PaletteBytes());
  // Two pixels of entry 2, then entries 1 and 0. The TGA checks below rely on this order.
  Level(p8, 4, 1, Bytes{0x81, 0x02, 0x01, 0x01, 0x00});
  End(p8);
  // The upper-case extension must be recognised as well.
  ASSERT_TRUE(WriteFileBytes(dir.File("b.PAC"), p8.bytes));
  Picture pic;
  EXPECT_EQ(pic.Load(dir.File("a.paa").c_str(), 0), 0);
  EXPECT_EQ(pic.GetFormat(), TexFormDXT1);
  EXPECT_EQ(pic.Load(dir.File("b.PAC").c_str(), 0), 0);
  EXPECT_EQ(pic.GetFormat(), TexFormP8);
  // Converting to TGA expands the palette: key entries become transparent.
  ASSERT_EQ(pic.Save(dir.File("b.tga").c_str()), 0);
  int w, h, bits;
  auto px = ReadTga(dir.File("b.tga").c_str(), w, h, bits);
  ASSERT_TRUE(px);
  ASSERT_EQ(w, 4);
  // The pixels are viewed as 32-bit words with alpha in the top byte, so the shift by 24 below
  // leaves the alpha alone. The last pixel used the key entry and must have alpha 0.
  const uint32_t *argb = reinterpret_cast<const uint32_t *>(px.get());
  EXPECT_EQ(argb[0], 0xFFABCDEFu);
  EXPECT_EQ(argb[2], 0xFF102030u);
  EXPECT_EQ(argb[3] >> 24, 0u);
  EXPECT_EQ(pic.Load(dir.File("none.paa").c_str(), 0), -1);
  // The path of a directory must fail like a missing file.
  EXPECT_EQ(pic.Load(dir.Path().c_str(), 0), -1);
}

namespace
{
// Valid files of every layout, for the damage sweep, with the offset where
// the data of their level 0 ends.
struct Sample
{
  Bytes file;
  bool isPaa;
  // A prefix shorter than this lacks part of level 0, so reading that level must fail; the sweep
  // below depends on the offset being exact.
  size_t level0End;
};

std::vector<Sample> SampleFiles()
{
  std::vector<Sample> files;
  {
    Bytes file = TaggedDxt1();
    // The file has one level, whose data ends where the 6-byte end marker begins.
    files.push_back({file, true, file.size() - 6});
  }
  {
    ByteBuilder b;
    b.U16(0xFF05);
    Tag(b, 0x50524F43, Bytes{'x', '=', '2'});
    b.U16(0);
    Level(b, 0x8000 | 8, 8, Lzo999(Repeat(AlphaRampBlock(), 4)));
    // Taken before the next level is appended, while the builder ends exactly at the data of level
    // 0. The samples below do the same.
    size_t end0 = b.Size();
    Level(b, 4, 4, AlphaRampBlock());
    End(b);
    files.push_back({b.bytes, true, end0});
  }
  {
    Bytes file = Typed16(0x1555, Words({1, 2, 3, 4}), Words({5}));
    files.push_back({file, true, 4 + 7 + LiteralLzss(Words({1, 2, 3, 4})).size()});
  }
  {
    ByteBuilder b;
    b.U16(0);
    Level(b, 2, 1, LiteralLzss(Words({0xF0F0, 0x1234})));
    size_t end0 = b.Size();
    End(b);
    files.push_back({b.bytes, true, end0});
  }
  {
    ByteBuilder b;
    b.Raw(PaletteBytes());
    b.U16(1234).U16(8765);
    Level(b, 2, 2, LiteralLzss(Bytes{0, 1, 2, 1}));
    size_t end0 = b.Size();
    Level(b, 4, 1, Bytes{0x81, 0x07, 0x01, 0x05, 0x06});
    End(b);
    files.push_back({b.bytes, false, end0});
  }
  return files;
}

// Accepts any of the three results but holds the picture to them: a missing level must leave it
// empty, and a level that was read must have all its pixels. Levels 0 and 1 exist in some of the
// samples, level 3 in none.
void ExpectSane(const Bytes &file, bool isPaa, const char *what, size_t at)
{
  for (int level : {0, 1, 3})
  {
    Loaded l = LoadBytes(file, level, isPaa);
    ASSERT_TRUE(l.result == -1 || l.result == 0 || l.result == 1) << what << " at " << at;
    if (l.result == 1)
    {
      ASSERT_FALSE(l.pic.HasPixels() || l.pic.HasIndices()) << what << " at " << at;
    }
    if (l.result == 0 && l.pic.HasPixels())
    {
      // The volatile sum keeps the loop from being optimised away, so every pixel of the claimed
      // size is really read, and a buffer that is too small can show under a memory checker.
      volatile uint32_t sum = 0;
      for (int i = 0; i < l.pic.Width() * l.pic.Height(); ++i) sum = sum + l.pic.Pixels()[i];
    }
  }
}
} // namespace

TEST(PaaRead, DamagedFilesNeverCrash)
{
  for (const Sample &sample : SampleFiles())
  {
    const Bytes &file = sample.file;
    const bool isPaa = sample.isPaa;
    // Every prefix: the level that is cut cannot read.
    for (size_t n = 0; n < file.size(); ++n)
    {
      Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      ExpectSane(prefix, isPaa, "prefix", n);
      // Read as the other layout, the bytes may mean anything, so no particular result is
      // expected.
      ExpectSane(prefix, !isPaa, "prefix", n);
      if (n < sample.level0End)
      {
        // Exact only for the right layout and for cuts inside level 0. A longer prefix may hold
        // that level whole and read it well.
        EXPECT_EQ(LoadBytes(prefix, 0, isPaa).result, -1) << n;
      }
    }
    // Every 16-bit and 24-bit position overwritten with outsize values.
    for (size_t at = 0; at + 3 <= file.size(); ++at)
    {
      for (unsigned v : {0xFFFFu, 0x8000u, 0x0101u, 257u})
      {
        Bytes damaged = file;
        // The value goes in low byte first, as the format stores it. Every offset is tried, so
        // each size, count and length field is hit, as are the bytes between them.
        damaged[at] = static_cast<unsigned char>(v);
        damaged[at + 1] = static_cast<unsigned char>(v >> 8);
        ExpectSane(damaged, isPaa, "u16", at);
      }
      Bytes damaged = file;
      damaged[at] = damaged[at + 1] = damaged[at + 2] = 0xFF;
      ExpectSane(damaged, isPaa, "u24", at);
    }
    // Every byte flipped.
    for (size_t at = 0; at < file.size(); ++at)
    {
      Bytes damaged = file;
      damaged[at] ^= 0xA5;
      ExpectSane(damaged, isPaa, "flip", at);
    }
  }
}

TEST(PaaRead, OutsizeFieldsAreRefused)
{
  // Sides of 0xFFFF and 0x8000 with a few bytes of data; a 24-bit length of
  // 0xFFFFFF; a palette count of 257; tag lengths that point past the end.
  struct Case
  {
    const char *what;
    Bytes file;
    bool isPaa;
  };
  std::vector<Case> cases;
  for (unsigned type : {0xFF01u, 0xFF05u, 0x4444u})
    for (unsigned w : {0xFFFFu, 0x8000u | 0x7FFCu, 0x7FFCu})
    {
      ByteBuilder b;
      // The header promises 0xFFFFFF bytes while 40 follow, and the sides are as large as the
      // fields allow or nearly so.
      b.U16(type).U16(0).U16(w).U16(0x8000).U24(0xFFFFFF).Raw(Bytes(40, 0x5A));
      cases.push_back({"huge level", b.bytes, true});
    }
  // 257 colours take 771 bytes and 800 are present, so it is the count above 256 that is refused,
  // not a short file.
  cases.push_back({"palette 257", ByteBuilder().U16(0xFF01).U16(257).Raw(Bytes(800, 0)).bytes, true});
  cases.push_back({"p8 palette 257", ByteBuilder().U16(257).Raw(Bytes(800, 0)).bytes, false});
  {
    ByteBuilder b;
    b.Raw(PaletteBytes()).U16(0xFFFF).U16(0xFFFF).U24(0xFFFFFF).Raw(Bytes{0xFF, 0x01});
    cases.push_back({"huge rle", b.bytes, false});
  }
  {
    ByteBuilder b;
    // The LZSS pair comes first, so the sides of 0x8000 are those of a packed level: 2^30 pixels
    // against 5 bytes of data.
    b.Raw(PaletteBytes()).U16(1234).U16(8765).U16(0x8000).U16(0x8000).U24(5).Raw(Bytes(5, 0xFF));
    cases.push_back({"huge p8 lzss", b.bytes, false});
  }
  for (uint32_t name : {0x50524F43u, 0x51575859u, 0x41564743u})
    for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u})
    {
      ByteBuilder b;
      // Read as signed 32-bit numbers, two of the three lengths are negative and the third is the
      // largest positive one, so adding any of them to a position must not wrap back into the
      // file.
      b.U16(0xFF01).U32(0x54414747).U32(name).U32(length).Raw(Bytes(20, 1));
      cases.push_back({"tag length", b.bytes, true});
      cases.push_back({"tag length", b.bytes, false});
    }
  for (const Case &c : cases)
    for (int level : {0, 2})
    {
      Loaded l = LoadBytes(c.file, level, c.isPaa);
      // Level 2 must give -1 too, not 1: the damage comes before the reader can know where the
      // levels end.
      EXPECT_EQ(l.result, -1) << c.what;
    }
}

// Source texts with byte-order signatures are read as UTF-8.
#include <gtest/gtest.h>
#include "engine/QStream/utf8.h"
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Writes the signature, FE FF for big-endian or FF FE for little-endian, and then the 16-bit units
// in the same byte order. A character above U+FFFF is already two units in the u16string and goes
// out as such a pair.
std::vector<unsigned char> Utf16(const std::u16string &text, bool bigEndian)
{
  ByteBuilder b;
  b.U8(bigEndian ? 0xFE : 0xFF).U8(bigEndian ? 0xFF : 0xFE);
  for (char16_t u : text)
    if (bigEndian) b.U8(u >> 8).U8(u & 0xFF);
    else b.U16(u);
  return b.bytes;
}

PreprocRun RunBytes(const std::vector<unsigned char> &bytes)
{
  TempDir dir;
  WriteFileBytes(dir.File("main.cpp"), bytes);
  return RunPreprocFile(dir.File("main.cpp"));
}

std::string ReadAll(QIStream &in)
{
  std::string s;
  // The int keeps the end mark, a negative value, apart from the byte 0xFF, which a char could
  // confuse with it.
  for (int c; (c = in.Get()) >= 0;) s += static_cast<char>(c);
  return s;
}
} // namespace

TEST(PreprocUtf8Input, Utf16LittleAndBigEndianBecomeUtf8)
{
  // Covers the UTF-8 lengths above one byte: U+00E9 takes two bytes, U+20AC three, and U+1F600, a
  // surrogate pair in UTF-16, four. The #define line leaves an empty line in the output.
  const std::u16string text = u"#define A \u00e9\nA \u20ac \U0001F600\n";
  for (bool bigEndian : {false, true})
  {
    PreprocRun run = RunBytes(Utf16(text, bigEndian));
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.output, "\n\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n") << bigEndian;
  }
}

TEST(PreprocUtf8Input, AUtf8SignatureIsSkipped)
{
  PreprocRun run = RunBytes(ByteBuilder().U8(0xEF).U8(0xBB).U8(0xBF).Str("#define A 1\nA\n").bytes);
  EXPECT_TRUE(run.ok); // the directive on the first line is seen
  EXPECT_EQ(run.output, "\n1\n");
}

TEST(PreprocUtf8Input, ConversionCases)
{
  {
    const unsigned char bytes[] = {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00};
    QIStrStream in(bytes, sizeof bytes);
    std::unique_ptr<QIStrStream> out(ConvertToUtf8(in, nullptr));
    // UTF-16 input needs a converted copy. With no target stream given, the result is a new stream
    // that the caller has to delete.
    ASSERT_NE(out.get(), &in);
    EXPECT_EQ(ReadAll(*out), "AB");
  }
  {
    const unsigned char bytes[] = {0xEF, 0xBB, 0xBF, 0x41};
    QIStrStream in(bytes, sizeof bytes);
    // UTF-8 input needs no conversion: the same stream comes back, moved past the three signature
    // bytes, and there is nothing to delete.
    EXPECT_EQ(ConvertToUtf8(in, nullptr), &in);
    EXPECT_EQ(ReadAll(in), "A");
  }
  {
    const unsigned char bytes[] = {0xEF, 0xBB, 0x41};
    QIStrStream in(bytes, sizeof bytes);
    // Two of the three signature bytes are not a signature. The read position has to return to 0,
    // or the bytes already looked at would be lost from the text.
    EXPECT_EQ(ConvertToUtf8(in, nullptr), &in);
    EXPECT_EQ(in.TellG(), 0);
    EXPECT_EQ(ReadAll(in), "\xef\xbb" "A");
  }
  {
    // Shorter than any signature, so the check meets the end of the input and must still go back
    // to the start.
    const unsigned char bytes[] = {0xFF};
    QIStrStream in(bytes, sizeof bytes);
    EXPECT_EQ(ConvertToUtf8(in, nullptr), &in);
    EXPECT_EQ(in.TellG(), 0);
  }
  {
    // Into a given stream; an unpaired surrogate becomes U+FFFD.
    const unsigned char bytes[] = {0xFE, 0xFF, 0xD8, 0x00, 0x00, 0x41};
    // After the signature FE FF come the units D800 and 0041. D800 opens a pair but 0041 cannot
    // close it, so only D800 is replaced (EF BF BD) and the "A" is kept.
    QIStrStream in(bytes, sizeof bytes);
    QIStrStream out;
    EXPECT_EQ(ConvertToUtf8(in, &out), &out);
    EXPECT_EQ(ReadAll(out), "\xef\xbf\xbd" "A");
  }
}

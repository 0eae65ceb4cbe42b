/*
 * Feeds byte sequences to ConvertToUtf8 and compares the stream it answers with the expected text.
 * Input with a UTF-16 signature comes back as a new stream of UTF-8; other input comes back as the
 * same stream, moved past a complete UTF-8 signature if there is one. Utf16 builds the longer
 * inputs and Rest drains the result.
 */
#include "engine/QStream/qstream.h"
#include "streamFixtures.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Reads from the current position to the end and leaves the stream there. The int keeps a 0xFF
// byte apart from the negative end value.
std::string Rest(QIStream &in)
{
  std::string text;
  int c;
  while ((c = in.Get()) >= 0) text += static_cast<char>(c);
  return text;
}

// UTF-16 bytes of the units in the given order, after the signature.
std::vector<unsigned char> Utf16(const std::vector<unsigned> &units, bool bigEndian)
{
  ByteBuilder b;
  if (bigEndian) b.U8(0xFE).U8(0xFF);
  else b.U8(0xFF).U8(0xFE);
  for (unsigned u : units)
    if (bigEndian) b.U8(u >> 8).U8(u & 0xFF);
    else b.U16(u);
  return b.bytes;
}

struct Utf8Case
{
  const char *name;
  std::vector<unsigned char> input;
  bool converted;     // a new stream is answered
  int position;       // where the answered stream stands
  std::string expect; // what it reads from there
};
} // namespace

TEST(ConvertToUtf8, Table)
{
  // 2047 units take 4094 bytes after the signature, so the high half fills bytes 4094 and 4095 and
  // its low half starts at 4096.
  std::vector<unsigned> spanning(2047, 'A');
  spanning.push_back(0xD83D); // the high half is the last unit of the first 4096-byte chunk
  // The pair gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is F0 9F 98 80 in UTF-8.
  spanning.push_back(0xDE00);
  spanning.push_back('B');
  // The literal is split before B because B is a hex digit and would be taken into the \x80
  // escape.
  std::string spanningText = std::string(2047, 'A') + "\xF0\x9F\x98\x80" "B";

  const Utf8Case cases[] = {
    {"UTF-16 LE", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, true, 0, "AB"},
    {"UTF-16 BE", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}, true, 0, "AB"},
    {"UTF-8 signature", {0xEF, 0xBB, 0xBF, 0x41}, false, 3, "A"},
    {"incomplete UTF-8 signature", {0xEF, 0xBB, 0x41}, false, 0, "\xEF\xBB" "A"},
    {"signature cut by the end", {0xEF, 0xBB}, false, 0, "\xEF\xBB"},
    {"plain text", {'a', 'b', 'c'}, false, 0, "abc"},
    {"empty", {}, false, 0, ""},
    {"one byte", {0xFF}, false, 0, "\xFF"},
    {"LE signature alone", {0xFF, 0xFE}, true, 0, ""},
    {"two and three byte forms", Utf16({0xE9, 0x20AC, 0}, false), true, 0, std::string("\xC3\xA9\xE2\x82\xAC\0", 6)},
    {"pair across the chunk boundary LE", Utf16(spanning, false), true, 0, spanningText},
    {"pair across the chunk boundary BE", Utf16(spanning, true), true, 0, spanningText},
    {"lone high surrogate at the end", Utf16({'x', 0xD800}, false), true, 0, "x\xEF\xBF\xBD"},
    {"high surrogate before a plain unit", Utf16({0xDBFF, 'y'}, true), true, 0, "\xEF\xBF\xBDy"},
    {"lone low surrogate", Utf16({0xDC00, 'z'}, false), true, 0, "\xEF\xBF\xBDz"},
    {"odd last byte dropped", {0xFF, 0xFE, 0x41, 0x00, 0x42}, true, 0, "A"},
  };
  for (const Utf8Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    QIStrStream in(c.input.data(), static_cast<int>(c.input.size()));
    std::unique_ptr<QIStrStream> owned;
    QIStrStream *result = ConvertToUtf8(in, nullptr);
    // Only a new stream is owned; in lives on the stack and must not be deleted.
    if (result != &in) owned.reset(result);
    EXPECT_EQ(result != &in, c.converted);
    EXPECT_EQ(result->TellG(), c.position);
    // Checked before Rest, which reads on to the end.
    EXPECT_FALSE(result->fail() || result->eof());
    EXPECT_EQ(Rest(*result), c.expect);
  }
}

TEST(ConvertToUtf8, FillsTheGivenStream)
{
  std::vector<unsigned char> input = Utf16({'h', 'i'}, false);
  QIStrStream out;
  {
    QIStrStream in(input.data(), static_cast<int>(input.size()));
    EXPECT_EQ(ConvertToUtf8(in, &out), &out);
  }
  EXPECT_EQ(Rest(out), "hi"); // the converted bytes outlive the input
}

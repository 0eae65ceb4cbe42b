/*
 * Exercises SerializeBin over memory and file streams: offsets reserved first and patched later,
 * version signatures checked against a range, zero-terminated strings, and calls made in the wrong
 * direction. The serializer works on the stream it is given, so raw writes on that stream between
 * its calls move the same position. Saving and loading go through the same methods, and the kind
 * of stream decides which one happens.
 */
#include "engine/QStream/qstream.h"
#include "engine/QStream/serializeBin.h"
#include "streamFixtures.h"
#include <gtest/gtest.h>

namespace
{
// Assembles a little-endian value; b must hold at least at + 4 bytes, which the tests assert
// through the size first. The top byte is widened to unsigned because shifting 0x80 or more by 24
// would not fit an int.
int Int32At(const std::vector<unsigned char> &b, size_t at)
{
  return static_cast<int>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned>(b[at + 3]) << 24));
}

// Writes 100 bytes, reserves an offset, writes 20, patches; the same on any
// output stream.
void WriteWithOffset(QOStream &out)
{
  SerializeBin f(&out);
  std::vector<unsigned char> head = PatternBytes(100);
  out.Write(head.data(), 100);
  EXPECT_EQ(f.ReserveOffset(), 100);
  EXPECT_EQ(f.TellP(), 104);
  out.Write(head.data(), 20);
  // Stores the current end, 100 + 4 + 20 = 124, in the four bytes at 100, then puts the write
  // position back at 124.
  f.PatchOffset(100);
  EXPECT_EQ(f.TellP(), 124);
}
} // namespace

TEST(SerializeBin, ReservesAndPatchesOffsetsInMemory)
{
  QOStrStream out;
  WriteWithOffset(out);
  std::vector<unsigned char> b(out.str(), out.str() + out.pcount());
  ASSERT_EQ(b.size(), 124u);
  EXPECT_EQ(Int32At(b, 100), 124);
}

TEST(SerializeBin, ReservesAndPatchesOffsetsInFiles)
{
  TempDir dir;
  std::string path = dir.File("o.bin");
  {
    QOFStream out(path.c_str());
    WriteWithOffset(out);
    // A placeholder that has already been written out is patched as well.
    SerializeBin f(&out);
    // The position is 124 here, where WriteWithOffset stopped, so the patched value becomes 124 +
    // 4 + 150000 = 150128.
    int at = f.ReserveOffset();
    std::vector<unsigned char> big = PatternBytes(150000);
    out.Write(big.data(), 150000);
    f.PatchOffset(at);
    out.Close();
    EXPECT_FALSE(out.IsError());
  }
  std::vector<unsigned char> b = ReadFileBytes(path);
  ASSERT_EQ(b.size(), 124u + 4 + 150000);
  EXPECT_EQ(Int32At(b, 100), 124);
  EXPECT_EQ(Int32At(b, 124), 124 + 4 + 150000);
}

TEST(SerializeBin, Signature)
{
  struct Case
  {
    std::vector<unsigned char> bytes;
    bool ok;
    int version;
  } cases[] = {
    {{7, 0, 0, 0}, true, 7},
    {{6, 0, 0, 0}, true, 6},
    {{0, 1, 0, 0}, false, 256},
    {{5, 0, 0, 0}, false, 5},
    {{0xFF, 0xFF, 0xFF, 0xFF}, false, -1}, // signed: -1 is below the range
    {{7, 0}, false, -1},                   // cannot be read: the version stays
  };
  for (const Case &c : cases)
  {
    QIStrStream in(c.bytes.data(), static_cast<int>(c.bytes.size()));
    SerializeBin f(&in);
    // Both ends of the range 6 to 7 are accepted. A refused version is still kept, as {0, 1, 0, 0}
    // gives 256, while two bytes are too few and leave -1.
    EXPECT_EQ(f.SerializeSignature(6, 7), c.ok);
    EXPECT_EQ(f.GetVersion(), c.version);
  }
  QOStrStream out;
  SerializeBin w(&out);
  // When saving, the upper bound 7 is what gets written, as four little-endian bytes.
  EXPECT_TRUE(w.SerializeSignature(6, 7));
  EXPECT_EQ(w.GetVersion(), 7);
  ASSERT_EQ(out.pcount(), 4);
  EXPECT_EQ(std::string(out.str(), 4), std::string("\x07\0\0\0", 4));
}

TEST(SerializeBin, StringsRoundTrip)
{
  QOStrStream out;
  {
    SerializeBin w(&out);
    RStringB a("alpha"), empty("");
    w.SerializeString(a);
    w.SerializeString(empty);
    w.SerializeString(a);
  }
  // Each string ends in one zero byte: 6 + 1 + 6 = 13. The explicit length keeps the embedded
  // zeros in the comparison.
  EXPECT_EQ(std::string(out.str(), out.pcount()), std::string("alpha\0\0alpha\0", 13));
  QIStrStream in;
  in.Init(out);
  SerializeBin r(&in);
  RStringB s1, s2, s3;
  r.SerializeString(s1);
  r.SerializeString(s2);
  r.SerializeString(s3);
  EXPECT_EQ(s1, "alpha");
  EXPECT_EQ(s2, "");
  EXPECT_TRUE(s1 == s3); // interned: one body
  EXPECT_EQ(r.GetError(), LSNoError);

  // Longer than the array's inline part.
  std::string longText(10000, 'q');
  // The extra byte passes the terminating zero along, so the string ends before the data does.
  QIStrStream longIn(longText.c_str(), static_cast<int>(longText.size()) + 1);
  SerializeBin l(&longIn);
  RStringB longName;
  l.SerializeString(longName);
  EXPECT_EQ(std::string(longName.Data()), longText);
}

TEST(SerializeBin, EofInString)
{
  QIStrStream in("abc", 3);
  SerializeBin r(&in);
  LogCapture log;
  RStringB s;
  r.SerializeString(s);
  // The characters read before the end are kept even though the error is set.
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(r.GetError(), LSUnsupportedFormat);
  EXPECT_EQ(log.Text(), "QStream/serializeBin(338) : EOF in string\n");
}

TEST(SerializeBin, WrongDirectionIsReported)
{
  QOStrStream out;
  out.Write("12345", 5);
  SerializeBin w(&out);
  QIStrStream in("abcdef", 6);
  // Starting away from 0 makes a refused seek that moved the stream after all show up below.
  in.SeekG(2);
  SerializeBin r(&in);
  LogCapture log;
  w.SeekG(0);
  EXPECT_EQ(w.TellG(), 0);
  EXPECT_EQ(r.TellP(), 0);
  r.SeekP(0);
  EXPECT_EQ(out.TellP(), 5);
  EXPECT_EQ(in.TellG(), 2);
  // One message for each of the four refused calls, in call order; the refused Tell calls answer
  // 0.
  EXPECT_EQ(log.Text(), "QStream/serializeBin(58) : Cannot SeekG on output stream\n"
                        "QStream/serializeBin(34) : File is not readable\n"
                        "QStream/serializeBin(46) : File is not writeable\n"
                        "QStream/serializeBin(69) : Cannot SeekP on input stream\n");
  EXPECT_EQ(r.TellG(), 2);
  r.SeekG(4);
  EXPECT_EQ(in.TellG(), 4);
  EXPECT_TRUE(r.IsLoading());
  EXPECT_TRUE(w.IsSaving());
  int context = 0;
  w.SetContext(&context);
  EXPECT_EQ(w.GetContext(), &context);
}

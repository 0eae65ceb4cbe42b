// LZSS packer and both unpackers: exact bytes for small inputs, round trips,
// hand-built streams for the format's corners, and damaged streams.
#include "engine/QStream/lzss.h"
#include "essentials/perfCounters.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes Pack(const Bytes &data)
{
  QOStrStream out;
  LzssCompress(out, data.data(), static_cast<int>(data.size()));
  return Bytes(out.str(), out.str() + out.pcount());
}

Bytes Pack(const std::string &text) { return Pack(Bytes(text.begin(), text.end())); }

// Unpacks size bytes; the output buffer has guard bytes on both sides that
// must stay untouched.
struct Unpacked
{
  bool ok = false;
  Bytes data;
  bool guardsIntact = true;
  int streamPos = 0;
};

constexpr int Guard = 64;
constexpr unsigned char GuardByte = 0xCC;

// Runs either unpacker on a buffer prefilled with 0xCC. decode gets size as it is, also when it is
// negative, while the buffer then shrinks to the two guards, 128 bytes. Bytes the decoder left
// alone inside the output stay 0xCC in data.
template <class Decode>
Unpacked UnpackWith(const Bytes &packed, int size, Decode decode)
{
  Bytes buffer(static_cast<size_t>(std::max(size, 0) + 2 * Guard), GuardByte);
  QIStrStream in(packed.data(), static_cast<int>(packed.size()));
  Unpacked u;
  u.ok = decode(buffer.data() + Guard, size, in);
  u.streamPos = in.TellG();
  for (int i = 0; i < Guard; ++i)
    if (buffer[static_cast<size_t>(i)] != GuardByte || buffer[buffer.size() - 1 - static_cast<size_t>(i)] != GuardByte)
      u.guardsIntact = false;
  u.data.assign(buffer.begin() + Guard, buffer.end() - Guard);
  return u;
}

Unpacked Unpack(const Bytes &packed, int size)
{
  return UnpackWith(packed, size, [](void *out, int n, QIStream &in) { return LzssDecompress(out, n, in); });
}

Unpacked UnpackBank(const Bytes &packed, int size)
{
  return UnpackWith(packed, size, [](void *out, int n, QIStream &in) {
    // The ring is passed in uninitialised, so the unpacker has to set it up itself.
    char ring[SsRingSize];
    return SsDecompress(ring, out, n, in);
  });
}

// Hand-built streams: groups of flag byte and items, then a checksum.
class StreamBuilder
{
  Bytes _bytes;
  // An index and not a pointer, as push_back may move the bytes.
  size_t _flagAt = 0;
  // Starts full, so the first item opens a group.
  int _items = 8;

  // Flag bits are filled from the lowest up, set for a literal and clear for a pair: a literal
  // followed by a pair gives 0x01. After eight items the next one starts a new flag byte.
  void Item(bool literal)
  {
    if (_items == 8)
    {
      _flagAt = _bytes.size();
      _bytes.push_back(0);
      _items = 0;
    }
    if (literal) _bytes[_flagAt] |= static_cast<unsigned char>(1u << _items);
    ++_items;
  }

public:
  StreamBuilder &Literal(unsigned char c)
  {
    Item(true);
    _bytes.push_back(c);
    return *this;
  }
  // Takes lengths 3 to 18 and distances 0 to 4095, as four bits hold length less 3 and twelve the
  // distance. Distance 4078 (0xFEE) with length 18 becomes 0xEE, 0xFF.
  StreamBuilder &Pair(unsigned distance, int length)
  {
    Item(false);
    _bytes.push_back(static_cast<unsigned char>(distance & 0xFF));
    _bytes.push_back(static_cast<unsigned char>(((distance >> 4) & 0xF0) | static_cast<unsigned>(length - 3)));
    return *this;
  }
  StreamBuilder &Sum(uint32_t sum)
  {
    ByteBuilder b;
    b.U32(sum);
    _bytes.insert(_bytes.end(), b.bytes.begin(), b.bytes.end());
    return *this;
  }
  const Bytes &Get() const { return _bytes; }
};

// Bytes from 0x80 up count as negative, so 0xFF adds -1, which wraps in the unsigned sum. This is
// what the packer writes and LzssDecompress expects.
uint32_t SignedSum(const Bytes &data)
{
  uint32_t s = 0;
  for (unsigned char c : data) s += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return s;
}

// The sum SsDecompress expects, with 0xFF as 255. It differs from SignedSum by 256 for each byte
// from 0x80 up, and matches it when there are none.
uint32_t UnsignedSum(const Bytes &data)
{
  uint32_t s = 0;
  for (unsigned char c : data) s += c;
  return s;
}

Bytes MakeInput(const std::string &kind, size_t size)
{
  std::mt19937 rng(static_cast<unsigned>(size * 31 + kind.size()));
  Bytes d(size);
  for (size_t i = 0; i < size; ++i)
  {
    if (kind == "random")
      d[i] = static_cast<unsigned char>(rng());
    else if (kind == "spaces") d[i] = ' ';
    else if (kind == "zeros") d[i] = 0;
    else if (kind == "period3") d[i] = static_cast<unsigned char>("xyz"[i % 3]);
    else if (kind == "period7") d[i] = static_cast<unsigned char>(0xF0 + i % 7);
    else if (kind == "high") d[i] = static_cast<unsigned char>(0x80 | rng());
    else if (kind == "gradient16") // little-endian 16-bit pixels of a soft gradient
    {
      // Sixteen steps across 256 pixels, with the lowest bit raised in about one draw of four. The
      // step value is even, so the noise never carries into the high byte.
      unsigned px = static_cast<unsigned>((i / 2) % 256 / 16 * 0x0842 + (rng() % 4 == 0 ? 1 : 0));
      d[i] = static_cast<unsigned char>(i % 2 ? px >> 8 : px);
    }
    else if (kind == "words")
    {
      static const char *words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta "};
      std::string text;
      while (text.size() < size) text += words[rng() % 6];
      memcpy(d.data(), text.data(), size);
      break;
    }
  }
  return d;
}
} // namespace

// Flag 0x0F marks four literals; the sum 97 + 98 + 99 + 100 = 394 is 0x18A, lowest byte first.
TEST(LzssPack, FourDistinctBytesAreLiteralsAndChecksum)
{
  EXPECT_EQ(Pack("abcd"), (Bytes{0x0F, 'a', 'b', 'c', 'd', 0x8A, 0x01, 0x00, 0x00}));
}

// Flag 0x01 is a literal then a pair, 0x06 is length 9 less 3, and the sum 10 * 97 = 970 is 0x3CA.
TEST(LzssPack, RunBecomesLiteralAndDistanceOnePair)
{
  // 10 x 'a': one literal, then the other 9 copied from distance 1.
  EXPECT_EQ(Pack(std::string(10, 'a')), (Bytes{0x01, 'a', 0x01, 0x06, 0xCA, 0x03, 0x00, 0x00}));
}

TEST(LzssPack, EqualMatchesTakeTheFirstMetInTheTree)
{
  // The last "abc" matches both earlier ones by 3 bytes; the older one sits
  // higher in the tree and is met first, so the pair copies from distance 8.
  EXPECT_EQ(Pack("abcQabcRabc"),
            (Bytes{0x2F, 'a', 'b', 'c', 'Q', 0x04, 0x00, 'R', 0x08, 0x00, 0x15, 0x04, 0x00, 0x00}));
}

TEST(LzssPack, LongRunUsesFullLengthPairs)
{
  // One literal and two pairs of 18 cover 37 bytes; 0x0F is length 18 less 3, the longest a pair
  // can hold.
  Bytes packed = Pack(std::string(40, 'a'));
  ASSERT_GE(packed.size(), 7u);
  EXPECT_EQ(packed[0] & 0x07, 0x01); // literal, pair, pair
  EXPECT_EQ(packed[1], 'a');
  EXPECT_EQ(packed[2], 0x01);
  EXPECT_EQ(packed[3], 0x0F);
  EXPECT_EQ(packed[4], 0x01);
  EXPECT_EQ(packed[5], 0x0F);
  EXPECT_TRUE(Unpack(packed, 40).ok);
}

TEST(LzssPack, EmptyInputWritesNothing)
{
  QOStrStream out;
  LzssCompress(out, "x", 0);
  EXPECT_EQ(out.pcount(), 0);
}

TEST(LzssPack, SameInputGivesSameBytesOnEveryCall)
{
  Bytes a = MakeInput("words", 5000);
  Bytes first = Pack(a);
  Pack(MakeInput("random", 9000)); // leaves other data in any shared state
  EXPECT_EQ(Pack(a), first);
  // A short input compares keys past its end: those must not depend on the
  // call before.
  Bytes shortInput = {'q', 'r', 'q', 'r', 'q'};
  Bytes shortFirst = Pack(shortInput);
  Pack(MakeInput("zeros", 100));
  EXPECT_EQ(Pack(shortInput), shortFirst);
}

class LzssRoundTrip : public ::testing::TestWithParam<std::tuple<std::string, size_t>>
{
};

TEST_P(LzssRoundTrip, UnpacksToTheInput)
{
  auto [kind, size] = GetParam();
  Bytes data = MakeInput(kind, size);
  Bytes packed = Pack(data);
  if (kind != "random" && kind != "high" && size >= 1000)
  {
    // Random and high bytes hardly repeat, and in small inputs the flag bytes and checksum weigh
    // too much for the ratio to hold.
    EXPECT_LT(packed.size(), data.size() / 2);
  }
  // Worst case, literals only: one flag byte per started group of eight and four bytes of
  // checksum, so 17 bytes may take 17 + 3 + 4 = 24.
  EXPECT_LE(packed.size(), data.size() + (data.size() + 7) / 8 + 4);

  Bytes withTrailer = packed;
  // Two bytes behind the stream let the position check below notice a decoder that reads too far.
  withTrailer.insert(withTrailer.end(), {0xDE, 0xAD});
  Unpacked u = Unpack(withTrailer, static_cast<int>(size));
  ASSERT_TRUE(u.ok);
  EXPECT_TRUE(u.data == data);
  EXPECT_TRUE(u.guardsIntact);
  // The stream stops right after the checksum.
  EXPECT_EQ(u.streamPos, static_cast<int>(packed.size()));
}

INSTANTIATE_TEST_SUITE_P(Inputs, LzssRoundTrip,
                         ::testing::Combine(::testing::Values("random", "spaces", "zeros", "period3", "period7", "high",
                                                              "gradient16", "words"),
                                            ::testing::Values(1, 2, 3, 17, 18, 19, 4095, 4096, 4097, 4114, 65536,
                                                              300 * 1024)));

// The two unpackers differ here: LzssDecompress refuses a size of 0, SsDecompress succeeds without
// reading a byte.
TEST(LzssUnpack, SizeZeroOrBelow)
{
  Bytes packed = Pack("abcd");
  EXPECT_FALSE(Unpack(packed, 0).ok);
  EXPECT_FALSE(Unpack(packed, -5).ok);
  Unpacked bank = UnpackBank(packed, 0);
  EXPECT_TRUE(bank.ok);
  EXPECT_EQ(bank.streamPos, 0);
}

// The pair's source runs into its own output: with one byte written and 18 to copy, each byte
// copied is the one just put down, so a plain block copy would not do.
TEST(LzssUnpack, DistanceOneRepeatsTheLastByte)
{
  Bytes expected(19, 'x');
  StreamBuilder s;
  s.Literal('x').Pair(1, 18).Sum(SignedSum(expected));
  Unpacked u = Unpack(s.Get(), 19);
  ASSERT_TRUE(u.ok);
  EXPECT_EQ(u.data, expected);
}

TEST(LzssUnpack, PairsReachIntoTheInitialWindow)
{
  // Distance 18 from the first write position lands on the blanks.
  StreamBuilder s;
  s.Pair(18, 3).Literal('!').Sum(SignedSum({' ', ' ', ' ', '!'}));
  Unpacked u = Unpack(s.Get(), 4);
  ASSERT_TRUE(u.ok);
  EXPECT_EQ(u.data, (Bytes{' ', ' ', ' ', '!'}));
}

TEST(LzssUnpack, WindowPastTheBlanksStartsAsZerosOnEveryCall)
{
  // Distance 0 at the start reads the window behind the blanks, which is
  // never written first; it must not keep bytes of an earlier decoding.
  Bytes packedOther = Pack(MakeInput("high", 8000));
  StreamBuilder s;
  s.Pair(0, 5).Sum(0);
  for (int round = 0; round < 2; ++round)
  {
    Unpacked u = Unpack(s.Get(), 5);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.data, Bytes(5, 0));
    Unpacked bank = UnpackBank(s.Get(), 5);
    ASSERT_TRUE(bank.ok);
    EXPECT_EQ(bank.data, Bytes(5, 0));
    // Decodes other data in between, so the second round would see its leftovers if the window
    // were not reset.
    ASSERT_TRUE(Unpack(packedOther, 8000).ok);
  }
}

TEST(LzssUnpack, DistanceZeroRepeatsBytesFromAFullWindowAgo)
{
  Bytes data = MakeInput("random", 4096);
  StreamBuilder s;
  for (unsigned char c : data) s.Literal(c);
  // After 4096 literals the write position is back where the first one went, so distance 0 reads
  // data[0] onward, 4096 bytes back.
  s.Pair(0, 5);
  Bytes expected = data;
  expected.insert(expected.end(), data.begin(), data.begin() + 5);
  s.Sum(SignedSum(expected));
  Unpacked u = Unpack(s.Get(), static_cast<int>(expected.size()));
  ASSERT_TRUE(u.ok);
  EXPECT_TRUE(u.data == expected);
}

TEST(LzssUnpack, PairLongerThanWhatIsLeftIsRefusedUnwritten)
{
  StreamBuilder s;
  s.Literal('a').Pair(1, 18).Sum(0);
  Unpacked u = Unpack(s.Get(), 5);
  EXPECT_FALSE(u.ok);
  EXPECT_TRUE(u.guardsIntact);
  // The pair wants 18 bytes with 4 left. Refusing it before copying leaves those four at 0xCC; not
  // even the part that fits is written.
  EXPECT_EQ(u.data, (Bytes{'a', GuardByte, GuardByte, GuardByte, GuardByte}));

  LogCapture log;
  EXPECT_FALSE(UnpackBank(s.Get(), 5).ok);
  EXPECT_EQ(log.Text(), "QStream/ssCompress(156) : LZW overflow\n");
}

// The same byte gives 0xFFFFFFFF in one sum and 255 in the other, so here neither unpacker accepts
// the stream made for the other.
TEST(LzssChecksum, ByteFFCountsMinusOneForTexturesAnd255ForBanks)
{
  Bytes ff = {0xFF};
  Bytes packed = Pack(ff);
  EXPECT_EQ(packed, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Unpack(packed, 1).ok);

  StreamBuilder bank;
  bank.Literal(0xFF).Sum(255);
  EXPECT_TRUE(UnpackBank(bank.Get(), 1).ok);
  EXPECT_FALSE(Unpack(bank.Get(), 1).ok);
  LogCapture log;
  EXPECT_FALSE(UnpackBank(packed, 1).ok);
  EXPECT_EQ(log.Text(), "QStream/ssCompress(181) : Checksum\n");
}

TEST(LzssChecksum, UnsignedSumFailsTextureDecodeOnceAHighByteIsPresent)
{
  for (const char *kind : {"period3", "high"})
  {
    Bytes data = MakeInput(kind, 300);
    Bytes packed = Pack(data);
    // Drops the packer's checksum so the unsigned one can take its place. For period3 both are
    // equal, its bytes being below 0x80; for high the 300 bytes make a difference of 300 * 256 =
    // 76800.
    packed.resize(packed.size() - 4);
    ByteBuilder sum;
    sum.U32(UnsignedSum(data));
    packed.insert(packed.end(), sum.bytes.begin(), sum.bytes.end());
    EXPECT_TRUE(UnpackBank(packed, 300).ok) << kind;
    EXPECT_EQ(Unpack(packed, 300).ok, std::string(kind) == "period3") << kind;
  }
}

TEST(LzssUnpack, BankFailuresAreReportedWithTheirLine)
{
  struct Case
  {
    const char *name;
    Bytes stream;
    int size;
    const char *line;
  };
  // The expected text holds the number printed in the message, so it tells which check fired. With
  // 0xFF and eight literals the ninth byte needs a second flag byte, so that case fails at the
  // same check as an empty stream.
  const Case cases[] = {
    {"no flag byte", {}, 3, "QStream/ssCompress(118) : LZW: stream read failed\n"},
    {"no literal", {0x01}, 3, "QStream/ssCompress(126) : LZW: stream read failed\n"},
    {"half a pair", {0x00, 0x12}, 3, "QStream/ssCompress(143) : LZW: stream read failed\n"},
    {"no checksum", {0x01, 'a'}, 1, "QStream/ssCompress(176) : LZW: end of stream\n"},
    {"short checksum", {0x01, 'a', 97, 0, 0}, 1, "QStream/ssCompress(176) : LZW: end of stream\n"},
    {"second flag byte missing", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 9, "QStream/ssCompress(118) : LZW: stream read failed\n"},
    {"wrong checksum", {0x01, 'a', 98, 0, 0, 0}, 1, "QStream/ssCompress(181) : Checksum\n"},
  };
  for (const Case &c : cases)
  {
    LogCapture log;
    EXPECT_FALSE(UnpackBank(c.stream, c.size).ok) << c.name;
    EXPECT_EQ(log.Text(), c.line) << c.name;
    EXPECT_FALSE(Unpack(c.stream, c.size).ok) << c.name;
  }
}

TEST(LzssUnpack, TruncatedOrFlippedStreamsAreRefused)
{
  // Random bytes with some stretches repeated, so the stream holds literals
  // and pairs whose copies differ from any other stretch.
  std::mt19937 rng(7);
  Bytes data;
  while (data.size() < 900)
  {
    if (data.size() > 40 && rng() % 3 == 0)
    {
      // Lengths 3 to 18 from a start at least 21 bytes before the end, so the stretch lies within
      // data.
      size_t len = 3 + rng() % 16, from = rng() % (data.size() - 20);
      for (size_t k = 0; k < len; ++k) data.push_back(data[from + k]);
    }
    else
      for (int k = 0; k < 5; ++k) data.push_back(static_cast<unsigned char>(rng()));
  }
  Bytes packed = Pack(data);
  const int size = static_cast<int>(data.size());
  ASSERT_TRUE(Unpack(packed, size).ok);

  // Every shorter prefix, from the empty stream to one lacking the last checksum byte, has to be
  // refused.
  for (size_t cut = 0; cut < packed.size(); ++cut)
  {
    Unpacked u = Unpack(Bytes(packed.begin(), packed.begin() + static_cast<long>(cut)), size);
    EXPECT_FALSE(u.ok) << "cut at " << cut;
    EXPECT_TRUE(u.guardsIntact);
  }
  for (size_t at = 0; at < packed.size(); ++at)
    for (unsigned char flip : {0x01, 0x10, 0x80, 0xFF})
    {
      Bytes damaged = packed;
      damaged[at] ^= flip;
      Unpacked u = Unpack(damaged, size);
      // A flipped distance may copy an equal stretch: that stream is sound.
      EXPECT_TRUE(!u.ok || u.data == data) << "byte " << at << " ^ " << int(flip);
      EXPECT_TRUE(u.guardsIntact);
    }
}

TEST(LzssUnpack, DecodersRunningAtOnceDoNotInterfere)
{
  Bytes a = MakeInput("gradient16", 200000);
  Bytes b = MakeInput("words", 150000);
  Bytes pa = Pack(a), pb = Pack(b);
  bool okA = true, okB = true;
  // The results go through a flag of each thread's own, read only after the joins, so the test
  // itself shares nothing writable between the threads.
  auto work = [](const Bytes &packed, const Bytes &expected, bool &ok) {
    for (int i = 0; i < 5; ++i)
    {
      Unpacked u = Unpack(packed, static_cast<int>(expected.size()));
      if (!u.ok || u.data != expected) ok = false;
      if (Pack(expected) != packed) ok = false;
    }
  };
  std::thread ta(work, std::cref(pa), std::cref(a), std::ref(okA));
  std::thread tb(work, std::cref(pb), std::cref(b), std::ref(okB));
  ta.join();
  tb.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
}

TEST(LzssUnpack, BankDecodingRegistersItsTimelineCounter)
{
  int events = TimelineCounters.UsedEvents();
  ASSERT_TRUE(UnpackBank(StreamBuilder().Literal('a').Sum(97).Get(), 1).ok);
  int slot = TimelineCounters.Find("ssDec");
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(TimelineCounters.Slot(slot).group, "other");
  EXPECT_EQ(TimelineCounters.Slot(slot).scale, PerfTickRate);
  // Group "other" is not timed on the main thread.
  EXPECT_EQ(TimelineCounters.UsedEvents(), events);
}

TEST(LzssUnpack, BankWindowIsSetUpOnEveryCall)
{
  char ring[SsRingSize];
  memset(ring, 0x77, sizeof ring); // left over from anything before
  Bytes out(3);
  Bytes stream = StreamBuilder().Literal('a').Literal('b').Literal('c').Sum(294).Get();
  QIStrStream in(stream.data(), static_cast<int>(stream.size()));
  ASSERT_TRUE(SsDecompress(ring, out.data(), 3, in));
  // Output is mirrored in the ring from 4078 on; below it are the blanks, and 4081 to 4095 stay
  // zero. Together the checks cover 4096 positions, so no 0x77 may be left among them.
  EXPECT_EQ(std::string(ring + 4078, 3), "abc");
  EXPECT_EQ(std::string(ring, 4078), std::string(4078, ' '));
  EXPECT_EQ(std::string(ring + 4081, 15), std::string(15, '\0'));
}

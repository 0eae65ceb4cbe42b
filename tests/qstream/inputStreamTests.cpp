/*
 * Checks that input streams report the same data, positions and end flags whatever their bytes
 * come from: plain memory, a file buffer, a whole file or part of one. The flag tests run tables
 * of steps against every source in Kinds, and each step is checked for its answer and for fail and
 * eof. Further tests open real files, compare random access with the file's bytes, and cover
 * window buffers, copying to an output stream and line counting. Files go into a TempDir local to
 * each test or case, so nothing is shared between them.
 */
#include "engine/QStream/qstream.h"
#include "streamFixtures.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace
{
// One way of making a stream over given bytes.
struct SourceKind
{
  const char *name;
  // The caller keeps bytes alive as long as the stream, because QIStrStream reads them in place.
  // The directory is there for the kinds that write a file first; the memory kinds ignore it.
  std::function<std::unique_ptr<QIStream>(const std::vector<unsigned char> &, TempDir &)> make;
};

std::unique_ptr<QIStream> MakeMemory(const std::vector<unsigned char> &bytes, TempDir &)
{
  return std::make_unique<QIStrStream>(bytes.data(), static_cast<int>(bytes.size()));
}

std::unique_ptr<QIStream> MakeFileBufferMemory(const std::vector<unsigned char> &bytes, TempDir &)
{
  return std::make_unique<QIStreamDataSource>(new FileBufferMemory(bytes.data(), static_cast<int>(bytes.size())));
}

std::unique_ptr<QIStream> MakeWholeFile(const std::vector<unsigned char> &bytes, TempDir &dir)
{
  std::string path = dir.File("whole.bin");
  WriteFileBytes(path, bytes);
  auto in = std::make_unique<QIFStream>();
  // The requested size is far beyond the file, and Open cuts it down to what the file holds, so
  // the stream runs from offset 0 to the file's end.
  in->Open(path.c_str(), 0, 0xFFFFFFFEu);
  return in;
}

// The bytes in the middle of a bigger file.
std::unique_ptr<QIStream> MakeSubRange(const std::vector<unsigned char> &bytes, TempDir &dir, unsigned offset)
{
  std::vector<unsigned char> file = PatternBytes(offset, 3);
  file.insert(file.end(), bytes.begin(), bytes.end());
  // With 5000 more bytes behind the range, the end of the stream is not the end of the file: eof
  // has to come from the range's own size, and a read that ran on would return filler instead of
  // stopping.
  std::vector<unsigned char> after = PatternBytes(5000, 5);
  file.insert(file.end(), after.begin(), after.end());
  std::string path = dir.File("sub.bin");
  WriteFileBytes(path, file);
  auto in = std::make_unique<QIFStream>();
  in->Open(path.c_str(), offset, static_cast<unsigned>(bytes.size()));
  return in;
}

const SourceKind Kinds[] = {
  {"memory", MakeMemory},
  {"file buffer in memory", MakeFileBufferMemory},
  {"whole file", MakeWholeFile},
  {"sub-range", [](const std::vector<unsigned char> &b, TempDir &d) { return MakeSubRange(b, d, 100); }},
  // The data straddles the boundary between the first two pages.
  {"multi-page", [](const std::vector<unsigned char> &b, TempDir &d) { return MakeSubRange(b, d, 4093); }},
};

enum OpKind
{
  OpRead,
  OpGet,
  OpSeek
};

// One step and the state expected right after it. Flags are compared after each step, so a row
// also shows what a seek cleared. OpGet ignores arg.
struct Op
{
  OpKind kind;
  int arg;    // bytes to read, or the seek position
  int answer; // bytes read, the byte got (-1 at the end), or TellG after a seek
  bool fail, eof;
};

struct FlagCase
{
  const char *name;
  std::vector<Op> ops;
};

// Over the six bytes "abcdef".
const FlagCase FlagCases[] = {
  {"cut short", {{OpSeek, 4, 4, false, false}, {OpRead, 4, 2, true, true}}},
  {"exactly to the end", {{OpSeek, 4, 4, false, false}, {OpRead, 2, 2, false, false}, {OpRead, 1, 0, false, true}}},
  {"nothing left", {{OpSeek, 6, 6, false, false}, {OpRead, 3, 0, false, true}}},
  {"get at the end", {{OpSeek, 5, 5, false, false}, {OpGet, 0, 'f', false, false}, {OpGet, 0, -1, false, true}}},
  {"seek clips to the size", {{OpSeek, 1000, 6, false, false}, {OpGet, 0, -1, false, true}}},
  {"seek clears the flags",
   {{OpRead, 10, 6, true, true}, {OpSeek, 0, 0, false, false}, {OpRead, 6, 6, false, false}}},
  {"seek inside the window clears too", {{OpRead, 3, 3, false, false}, {OpGet, 0, 'd', false, false},
                                         {OpRead, 5, 2, true, true}, {OpSeek, 5, 5, false, false},
                                         {OpGet, 0, 'f', false, false}}},
  {"zero-byte read", {{OpRead, 0, 0, false, false}, {OpRead, -5, 0, false, false}, {OpGet, 0, 'a', false, false}}},
  {"everything at once", {{OpRead, 6, 6, false, false}, {OpGet, 0, -1, false, true}}},
};
} // namespace

// Rule behind the table: a read that gets some but not all of its bytes sets fail and eof, one
// that finds nothing left sets eof alone, and one that ends exactly at the last byte sets neither.
// From position 4 of 6, asking for 4 bytes gives 2 with both flags, asking for 2 gives 2 with
// none.
TEST(InputStreamFlags, SameForEverySourceKind)
{
  const std::string text = "abcdef";
  std::vector<unsigned char> bytes(text.begin(), text.end());
  for (const SourceKind &kind : Kinds)
    for (const FlagCase &c : FlagCases)
    {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      TempDir dir;
      std::unique_ptr<QIStream> in = kind.make(bytes, dir);
      ASSERT_FALSE(in->fail());
      ASSERT_EQ(in->GetDataSize(), 6);
      for (size_t i = 0; i < c.ops.size(); ++i)
      {
        SCOPED_TRACE("step " + std::to_string(i));
        const Op &op = c.ops[i];
        int start = in->TellG();
        if (op.kind == OpRead)
        {
          char buf[16] = {};
          int n = in->Read(buf, op.arg);
          ASSERT_EQ(n, op.answer);
          EXPECT_EQ(std::string(buf, n), text.substr(start, n));
        }
        else if (op.kind == OpGet) EXPECT_EQ(in->Get(), op.answer);
        else
        {
          in->SeekG(static_cast<unsigned>(op.arg));
          EXPECT_EQ(in->TellG(), op.answer);
        }
        EXPECT_EQ(in->fail(), op.fail);
        EXPECT_EQ(in->eof(), op.eof);
      }
      EXPECT_EQ(in->rest(), 6 - in->TellG());
    }
}

TEST(InputStreamFlags, EmptyStreams)
{
  std::vector<unsigned char> none;
  for (const SourceKind &kind : Kinds)
  {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    std::unique_ptr<QIStream> in = kind.make(none, dir);
    EXPECT_EQ(in->GetDataSize(), 0);
    char c;
    // Asking for one byte of nothing counts as being at the end, not as a read cut short, so only
    // eof is set.
    EXPECT_EQ(in->Read(&c, 1), 0);
    EXPECT_TRUE(in->eof());
    EXPECT_FALSE(in->fail());
  }
}

TEST(QIFStream, OpensPartsAndWholeFiles)
{
  TempDir dir;
  std::vector<unsigned char> bytes = PatternBytes(1000);
  std::string path = dir.File("f.bin");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  QIFStream part;
  part.Open(path.c_str(), 100, 50);
  EXPECT_EQ(part.GetDataSize(), 50);
  EXPECT_EQ(part.Get(), bytes[100]);
  EXPECT_TRUE(dynamic_cast<FileBufferSub *>(part.GetSource()) != nullptr);

  QIFStream whole;
  whole.Open(path.c_str(), 0, 0xFFFFFFFEu);
  EXPECT_EQ(whole.GetDataSize(), 1000);
  EXPECT_TRUE(dynamic_cast<FileBufferLoading *>(whole.GetSource()) != nullptr);

  QIFStream clipped;
  clipped.Open(path.c_str(), 990, 50);
  EXPECT_EQ(clipped.GetDataSize(), 10);

  QIFStream missing;
  missing.Open(dir.File("no.bin").c_str());
  EXPECT_TRUE(missing.fail());
  EXPECT_EQ(missing.GetError(), LSNoSuchFile);
  EXPECT_EQ(missing.GetDataSize(), 0);
  // A failed open still leaves a source behind, one that yields no bytes, so the size and the read
  // below are 0.
  EXPECT_TRUE(dynamic_cast<FileBufferError *>(missing.GetSource()) != nullptr);
  char buf[4];
  EXPECT_EQ(missing.Read(buf, 4), 0);
  EXPECT_TRUE(missing.eof());

  QIFStream directory;
  directory.Open(dir.Path().c_str());
  EXPECT_TRUE(directory.fail());

  // Reopening a failed stream on a good file clears the flags.
  missing.Open(path.c_str());
  EXPECT_FALSE(missing.fail());
  EXPECT_EQ(missing.GetError(), LSNoError);
  EXPECT_EQ(missing.Get(), bytes[0]);
}

// Random reads, gets and seeks compared byte for byte with the file.
TEST(InputStreamProperty, RandomAccessMatchesTheFile)
{
  TempDir dir;
  std::vector<unsigned char> bytes = PatternBytes(70001);
  std::string path = dir.File("big.bin");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  struct Range
  {
    unsigned offset, size;
  };
  for (Range r : {Range{0, 0xFFFFFFFEu}, Range{1234, 40000}, Range{4096, 20000}})
  {
    SCOPED_TRACE(r.offset);
    QIFStream in;
    in.Open(path.c_str(), r.offset, r.size);
    const int size = in.GetDataSize();
    const unsigned char *expect = bytes.data() + r.offset;
    ASSERT_EQ(size, static_cast<int>(std::min<size_t>(r.size, bytes.size() - r.offset)));
    // A fixed seed per range repeats the same steps on every run, so a failure can be reproduced.
    std::mt19937 rng(r.offset + 1);
    std::vector<unsigned char> buf(70000);
    for (int step = 0; step < 3000; ++step)
    {
      int pos = in.TellG();
      switch (rng() % 4)
      {
      case 0:
      {
        unsigned target = rng() % static_cast<unsigned>(size + 100);
        in.SeekG(target);
        ASSERT_EQ(in.TellG(), std::min<int>(static_cast<int>(target), size));
        ASSERT_FALSE(in.fail() || in.eof());
        break;
      }
      case 1:
      {
        int c = in.Get();
        if (pos < size) ASSERT_EQ(c, expect[pos]) << "at " << pos;
        else ASSERT_EQ(c, -1);
        break;
      }
      default:
      {
        // Small, page-sized and large requests (the large ones skip windows).
        static const int sizes[] = {1, 3, 17, 4095, 4096, 4097, 9000, 65536};
        int want = sizes[rng() % 8];
        int n = in.Read(buf.data(), want);
        int left = size - pos;
        ASSERT_EQ(n, std::min(want, left)) << "at " << pos;
        ASSERT_EQ(memcmp(buf.data(), expect + pos, static_cast<size_t>(n)), 0) << "at " << pos;
        ASSERT_EQ(in.eof(), want > left || left == 0);
        ASSERT_EQ(in.fail(), want > left && left > 0);
        // A read cut short leaves the position at the end; without the clear, its fail flag could
        // still be set at the next read there, which expects eof alone.
        in.clear();
      }
      }
      ASSERT_LE(in.TellG(), size);
    }
  }
}

TEST(QIStrStream, ReadsMemoryWithoutCopying)
{
  char text[] = "hello";
  QIStrStream in(text, 5);
  // Changed after the stream was made: reading "jello" proves that the stream looks at the
  // caller's array, which therefore has to outlive it.
  text[0] = 'j';
  char buf[5];
  EXPECT_EQ(in.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "jello");
  QIStrStream empty;
  EXPECT_EQ(empty.GetDataSize(), 0);
  EXPECT_EQ(empty.Get(), -1);
  empty.Init(nullptr, 10);
  EXPECT_EQ(empty.GetDataSize(), 0);
}

TEST(QIStream, SetBufferMakesTheWindow)
{
  QIStrStream in;
  Ref<QIStreamBuffer> buf = new QIStreamBuffer(3);
  memcpy(buf->DataLock(), "xyz", 3);
  in.SetBuffer(buf);
  EXPECT_EQ(in.GetDataSize(), 3);
  EXPECT_EQ(in.Get(), 'x');
}

TEST(QIStream, CopyToCopiesTheRest)
{
  TempDir dir;
  std::vector<unsigned char> bytes = PatternBytes(10000);
  ASSERT_TRUE(WriteFileBytes(dir.File("c.bin"), bytes));
  QIFStream in(dir.File("c.bin").c_str());
  in.SeekG(1000);
  QOStrStream out;
  in.CopyTo(out);
  ASSERT_EQ(out.pcount(), 9000);
  EXPECT_EQ(memcmp(out.str(), bytes.data() + 1000, 9000), 0);
  EXPECT_TRUE(in.eof());
}

TEST(QIPreprocessedStream, CountsLinesForward)
{
  const char text[] = "ab\ncd\nef";
  QIPreprocessedStream in(new QIStrStream(text, 8));
  in.SetSourcePosition("config.cpp", 1);
  EXPECT_EQ(in.GetDataSize(), 8);
  std::string lines;
  int c;
  while ((c = in.Get()) >= 0) lines += std::to_string(in.GetSourcePosition().line) + static_cast<char>(c);
  // The position asked after Get is that of the byte just got, so a line break still counts to the
  // line it ends and the number rises with the byte after it.
  EXPECT_EQ(lines, "1a1b1\n2c2d2\n3e3f");
  EXPECT_EQ(in.GetSourcePosition().fileName, "config.cpp");

  in.SeekG(0);
  EXPECT_EQ(in.Get(), 'a');
  EXPECT_EQ(in.GetSourcePosition().line, 3); // counting goes on forward
  EXPECT_EQ(in.Get(), 'b');
  EXPECT_EQ(in.Get(), '\n');
  EXPECT_EQ(in.Get(), 'c');
  EXPECT_EQ(in.GetSourcePosition().line, 4);

  in.SetSourcePosition("other.h", 10);
  char buf[8];
  // One line break among the four bytes left takes the count from 10 to 11, and 8 asked against 4
  // left sets both flags.
  EXPECT_EQ(in.Read(buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "d\nef");
  EXPECT_EQ(in.GetSourcePosition().line, 11);
  EXPECT_TRUE(in.eof());
  EXPECT_TRUE(in.fail());

  QIPreprocessedStream none(nullptr);
  EXPECT_EQ(none.GetDataSize(), 0);
  EXPECT_EQ(none.Get(), -1);
}

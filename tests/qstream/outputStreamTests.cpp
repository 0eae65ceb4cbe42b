#include "engine/QStream/qstream.h"
#include "streamFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>

namespace
{
int FilesIn(const std::string &folder)
{
  int n = 0;
  for (auto &entry : std::filesystem::directory_iterator(folder))
  {
    (void)entry;
    ++n;
  }
  return n;
}

// Fills a block of that size with non-zero bytes and frees it for the next
// allocation to take.
void DirtyHeap(size_t size)
{
  void *block = malloc(size);
  ASSERT_NE(block, nullptr);
  memset(block, 0x5A, size);
  asm volatile("" : : "r"(block) : "memory"); // the writes stay
  free(block);
}
} // namespace

TEST(QOStrStream, GrowsByDoubling)
{
  std::vector<unsigned char> bytes = PatternBytes(100000);
  QOStrStream out;
  EXPECT_EQ(out.GetBuffer()->GetSize(), 65536);
  EXPECT_EQ(out.Write(bytes.data(), 100000), 100000);
  EXPECT_EQ(out.GetBuffer()->GetSize(), 131072);
  EXPECT_EQ(out.pcount(), 100000);
  EXPECT_EQ(memcmp(out.str(), bytes.data(), 100000), 0);
  EXPECT_FALSE(out.IsError());
}

TEST(QOStrStream, ReserveMakesRoomAndKeepsWhatIsWritten)
{
  std::vector<unsigned char> bytes = PatternBytes(300000);
  QOStrStream out;
  out.Write(bytes.data(), 1000);
  out.Reserve(300000);
  EXPECT_EQ(out.GetBuffer()->GetSize(), 300000);
  EXPECT_EQ(out.pcount(), 1000);
  EXPECT_EQ(out.TellP(), 1000);
  // Writing up to the room keeps the buffer; a smaller room changes nothing.
  const char *buffer = out.str();
  out.Write(bytes.data() + 1000, 299000);
  out.Reserve(10);
  EXPECT_EQ(out.str(), buffer);
  EXPECT_EQ(out.pcount(), 300000);
  EXPECT_EQ(memcmp(out.str(), bytes.data(), 300000), 0);
  EXPECT_FALSE(out.IsError());
}

TEST(QOStrStream, RoomThatCannotBeHadIsNoError)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  // 2 GiB of room in a process that may grow by 64 MiB: the buffer stays.
  EXPECT_EQ(RunWithMemoryLimit(64ull << 20, [] {
              QOStrStream out;
              out.Write("ab", 2);
              out.Reserve(QOStream::MaxSize);
              bool kept = !out.IsError() && out.pcount() == 2 && memcmp(out.str(), "ab", 2) == 0 &&
                          out.GetBuffer()->GetSize() == 65536;
              return kept ? 0 : 1;
            }),
            0);
}

TEST(QOStrStream, FarSeekThenPutZeroFillsTheGap)
{
  QOStrStream out;
  out.Write("ab", 2);
  out.SeekP(200000);
  out.Put('z');
  ASSERT_EQ(out.pcount(), 200001);
  EXPECT_GE(out.GetBuffer()->GetSize(), 200001);
  EXPECT_EQ(out.str()[0], 'a');
  EXPECT_EQ(out.str()[200000], 'z');
  for (int i = 2; i < 200000; ++i)
    ASSERT_EQ(out.str()[i], 0) << i;
  // A seek back overwrites in place.
  out.SeekP(1);
  out.Put('B');
  EXPECT_EQ(out.TellP(), 2);
  EXPECT_EQ(out.pcount(), 200001);
  EXPECT_EQ(out.str()[1], 'B');
  out.SeekP(-5);
  EXPECT_EQ(out.TellP(), 0);
}

// The buffer is not cleared when it is made or grown: the bytes a far seek
// skips read as zero all the same, by a single byte or by a block, in the
// first buffer or past it. The heap is dirtied first, so that a buffer made
// from memory used before would show what it held.
TEST(QOStrStream, FarSeekThenWriteZeroFillsTheGapInReusedMemory)
{
  struct Case
  {
    int seek;
    bool block;
  };
  const Case cases[] = {{1000, false}, {1000, true}, {65535, false}, {200000, false}, {200000, true}};
  for (const Case &c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.seek << (c.block ? " block" : " byte"));
    for (size_t size : {65536u, 262144u, 524288u}) DirtyHeap(size);
    QOStrStream out;
    out.Write("ab", 2);
    out.SeekP(c.seek);
    if (c.block) out.Write("xyz", 3);
    else out.Put('x');
    int end = c.seek + (c.block ? 3 : 1);
    ASSERT_EQ(out.pcount(), end);
    EXPECT_EQ(out.str()[c.seek], 'x');
    int nonZero = 0;
    for (int i = 2; i < c.seek; ++i) nonZero += out.str()[i] != 0;
    EXPECT_EQ(nonZero, 0);
  }
}

TEST(QOStrStream, ReadBackSharesTheBuffer)
{
  QIStrStream in;
  {
    QOStrStream out;
    out.Write("hello", 5);
    in.Init(out);
    // Growing afterwards leaves the reader's bytes alone.
    std::vector<unsigned char> more = PatternBytes(200000);
    out.Write(more.data(), 200000);
  }
  EXPECT_EQ(in.GetDataSize(), 5);
  char buf[5];
  EXPECT_EQ(in.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST(QOFStream, WritesInBufferFullsAndPatchesFlushedBytes)
{
  TempDir dir;
  std::string path = dir.File("out.bin");
  std::vector<unsigned char> bytes = PatternBytes(100000);
  QOFStream out(path.c_str());
  ASSERT_FALSE(out.IsError());
  out.Write("\xFF\xFF\xFF\xFF", 4); // a placeholder, written out with the first buffer-full
  EXPECT_EQ(out.Write(bytes.data(), 100000), 100004);
  EXPECT_EQ(out.GetBase(), 65540); // the 4 bytes went first, then one buffer-full
  out.SeekP(0);
  out.Write("HEAD", 4);
  out.SeekP(100004);
  out.Put('!');
  EXPECT_FALSE(FileExists(path)); // nothing shows before the close
  out.Close();
  EXPECT_FALSE(out.IsError());
  EXPECT_EQ(out.GetError(), LSNoError);
  std::vector<unsigned char> file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 100005u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "HEAD");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + 4));
  EXPECT_EQ(file[100004], '!');
  EXPECT_EQ(FilesIn(dir.Path()), 1); // no temporary left
}

TEST(QOFStream, KeepsTheRestInTheBufferUntilClose)
{
  TempDir dir;
  std::string path = dir.File("fresh.bin");
  std::vector<unsigned char> bytes = PatternBytes(100000);
  QOFStream out(path.c_str());
  out.Write(bytes.data(), 100000);
  EXPECT_EQ(out.GetBase(), 65536);
  EXPECT_EQ(out.TellP() - out.GetBase(), 34464);
  EXPECT_EQ(out.GetTotal(), 100000);
  out.Close();
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(QOFStream, SeekBackInsideTheBufferKeepsLaterBytes)
{
  TempDir dir;
  std::string path = dir.File("s.txt");
  {
    QOFStream out(path.c_str());
    out.Write("abcdefgh", 8);
    out.SeekP(2);
    out.Write("XY", 2);
    EXPECT_EQ(out.TellP(), 4);
  } // the destructor closes
  EXPECT_EQ(FileText(path), "abXYefgh");
}

TEST(QOFStream, ReplacesAnOldFileOnlyOnSuccess)
{
  TempDir dir;
  std::string path = dir.File("keep.txt");
  ASSERT_TRUE(WriteFileText(path, "old"));
  QOFStream out(path.c_str());
  out.Write("new text", 8);
  EXPECT_EQ(FileText(path), "old");
  out.Close();
  EXPECT_EQ(FileText(path), "new text");
}

TEST(QOFStream, OpenFailures)
{
  TempDir dir;
  QOFStream missingFolder((dir.Path() + "/no/such/x.bin").c_str());
  EXPECT_TRUE(missingFolder.IsError());
  EXPECT_EQ(missingFolder.GetError(), LSNoSuchFile);
  missingFolder.Write("abc", 3); // buffered, never written
  missingFolder.Close();
  EXPECT_TRUE(missingFolder.IsError());

  QOFStream folder(dir.Path().c_str());
  EXPECT_TRUE(folder.IsError());

  // Reopening clears the error.
  missingFolder.Open(dir.File("ok.bin").c_str());
  EXPECT_FALSE(missingFolder.IsError());
  missingFolder.Write("ok", 2);
  missingFolder.Close();
  EXPECT_EQ(FileText(dir.File("ok.bin")), "ok");
}

TEST(QOFStream, BackslashSeparatesFolders)
{
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  QOFStream out((dir.Path() + "\\sub\\b.txt").c_str());
  out.Write("b", 1);
  out.Close();
  EXPECT_FALSE(out.IsError());
  EXPECT_EQ(FileText(dir.File("sub/b.txt")), "b");
}

TEST(QOFStream, DiskFullDeviceReportsOnClose)
{
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  QOFStream out("/dev/full");
  if (out.IsError()) GTEST_SKIP() << "/dev/full cannot be opened for writing";
  out.Write("0123456789", 10);
  EXPECT_FALSE(out.IsError()); // still buffered
  out.Close();
  EXPECT_TRUE(out.IsError());
  EXPECT_EQ(out.GetError(), LSDiskFull);
  // The device is still the device: nothing was renamed over it.
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A file-size limit makes the OS refuse the bytes like a full disk.
TEST(QOFStream, FailedWriteKeepsTheOldFile)
{
  TempDir dir;
  std::string path = dir.File("target.bin");
  ASSERT_TRUE(WriteFileText(path, "previous contents"));
  std::vector<unsigned char> bytes = PatternBytes(200000);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 100000) GTEST_SKIP() << "file size limit already low";
  bool errorBeforeClose, errorAfterClose;
  LSError error;
  {
    FileSizeLimit limit(50000);
    struct rlimit low;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &low), 0);
    ASSERT_EQ(low.rlim_cur, 50000u);
    QOFStream out(path.c_str());
    out.Write(bytes.data(), 200000);
    errorBeforeClose = out.IsError();
    out.Close();
    errorAfterClose = out.IsError();
    error = out.GetError();
  } // the limit is lifted before anything is reported
  EXPECT_TRUE(errorAfterClose);
  EXPECT_EQ(error, LSDiskFull);
  EXPECT_TRUE(errorBeforeClose); // the second buffer-full already failed
  EXPECT_EQ(FileText(path), "previous contents");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// A stream names its positions in 32 bits: a write that would go past the
// last of them sets the error and writes nothing (no wrap-around onto earlier
// bytes); a file stream with the error keeps the old file.
TEST(QOFStream, WritesPastTheLastPositionFail)
{
  struct Step
  {
    int size;      // bytes written
    bool fits;     // the stream is still without error afterwards
    long long end; // TellP afterwards
  };
  struct Case
  {
    int seek;
    std::vector<Step> steps;
  } cases[] = {
    // The 100 bytes fit after the refused 65536; the error stays all the same.
    {0x7FFFFF00, {{65536, false, 0x7FFFFF00}, {100, false, 0x7FFFFF64}}},
    {0x7FFFFFFB, {{4, true, 0x7FFFFFFF}, {1, false, 0x7FFFFFFF}}},
    {0x7FFFFFFF, {{1, false, 0x7FFFFFFF}}},
  };
  std::vector<unsigned char> bytes = PatternBytes(65536);
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.seek);
    TempDir dir;
    std::string path = dir.File("target.bin");
    ASSERT_TRUE(WriteFileText(path, "previous contents"));
    QOFStream out(path.c_str());
    out.Write("head", 4);
    out.SeekP(c.seek);
    EXPECT_EQ(out.TellP(), c.seek);
    for (const Step &s : c.steps)
    {
      if (s.size == 1) out.Put('x');
      else out.Write(bytes.data(), s.size);
      EXPECT_EQ(out.IsError(), !s.fits) << s.size;
      EXPECT_EQ(out.TellP(), s.end) << s.size;
    }
    EXPECT_EQ(out.GetError(), LSDiskFull);
    out.Close();
    EXPECT_TRUE(out.IsError());
    EXPECT_EQ(FileText(path), "previous contents");
    EXPECT_EQ(FilesIn(dir.Path()), 1);
  }
}

TEST(QOStrStream, WritesPastTheLastPositionFail)
{
  QOStrStream out;
  out.Write("head", 4);
  out.SeekP(0x7FFFFF00);
  std::vector<unsigned char> bytes = PatternBytes(65536);
  out.Write(bytes.data(), 65536); // would end past 2^31 - 1: refused, nothing allocated
  EXPECT_TRUE(out.IsError());
  EXPECT_EQ(out.GetError(), LSDiskFull);
  EXPECT_EQ(out.TellP(), 0x7FFFFF00);
  EXPECT_EQ(out.pcount(), 4);
  EXPECT_EQ(out.GetBuffer()->GetSize(), 65536);
  EXPECT_EQ(std::string(out.str(), 4), "head");
}

// Memory that cannot be had stops the growth: the error is set, what was
// written stays, and nothing aborts.
TEST(QOStrStream, GrowthWithoutMemoryFails)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  int rc = RunWithMemoryLimit(48ull << 20, [] {
    QOStrStream out;
    std::vector<unsigned char> chunk = PatternBytes(1 << 20);
    for (int i = 0; i < 256 && !out.IsError(); ++i) out.Write(chunk.data(), 1 << 20);
    if (!out.IsError() || out.GetError() != LSUnknownError) return 1;
    int n = out.pcount();
    if (n < (1 << 20) || n >= (48 << 20) || n % (1 << 20) != 0) return 2;
    if (memcmp(out.str() + n - (1 << 20), chunk.data(), chunk.size()) != 0) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

// A file stream dropped while an exception unwinds (out of memory part-way
// through a save) abandons what it wrote: the old file stays.
TEST(QOFStream, UnwindingKeepsTheOldFile)
{
  TempDir dir;
  std::string path = dir.File("target.bin");
  ASSERT_TRUE(WriteFileText(path, "previous contents"));
  try
  {
    QOFStream out(path.c_str());
    out.Write("new", 3);
    throw std::bad_alloc();
  }
  catch (const std::bad_alloc &)
  {
  }
  EXPECT_EQ(FileText(path), "previous contents");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(PathHelper, ReplaceChar)
{
  EXPECT_EQ(ReplaceChar('/', "a/b/c", '\\'), "a\\b\\c");
  EXPECT_EQ(ReplaceChar('/', "", '\\'), "");
  EXPECT_EQ(ReplaceChar('x', "abc", 'y'), "abc");
  EXPECT_EQ(OsPathName("dir\\file.txt"), "dir/file.txt");
}

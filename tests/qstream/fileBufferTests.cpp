/*
 * Checks the buffers and file functions underneath the streams: files read page by page, parts of
 * other buffers, data held in memory and the growing stream buffer. ReadBuffer takes the previous
 * window and a position and returns a new window, whose start and size say which bytes it covers.
 * A window that does not hold the position asked for marks the end of the data. Tests use small
 * files in a temporary folder, with sizes chosen around the 4096-byte page.
 */
#include "engine/QStream/qstream.h"
#include "streamFixtures.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
// An object comes back even when the open fails, so callers have to ask IsError.
Ref<FileBufferLoading> OpenFile(const std::string &path) { return new FileBufferLoading(path.c_str()); }
} // namespace

TEST(FileBufferLoading, PagesAreAlignedAndEndAtTheFileEnd)
{
  TempDir dir;
  std::vector<unsigned char> bytes = PatternBytes(5000);
  ASSERT_TRUE(WriteFileBytes(dir.File("a.bin"), bytes));
  Ref<FileBufferLoading> file = OpenFile(dir.File("a.bin"));
  ASSERT_FALSE(file->IsError());
  EXPECT_EQ(file->GetSize(), 5000);
  EXPECT_NE(file->GetHandle(), OsFileHandle::None);

  QIStreamBufferRef none;
  // Position 4999 lies in the second page, which starts at 4096 and is cut at the file's end: 5000
  // - 4096 = 904 bytes.
  QIStreamBufferRef w = file->ReadBuffer(none, 4999);
  EXPECT_EQ(w.start, 4096);
  EXPECT_EQ(w.size, 904);
  EXPECT_EQ(static_cast<unsigned char>(*w.DataAt(4999)), bytes[4999]);
  // The file's end is not a page boundary here, so the last page is returned again, and only Holds
  // tells that there is nothing at 5000.
  w = file->ReadBuffer(w, 5000);
  EXPECT_EQ(w.start, 4096);
  EXPECT_EQ(w.size, 904);
  EXPECT_FALSE(w.Holds(5000));
  w = file->ReadBuffer(w, 0);
  EXPECT_EQ(w.start, 0);
  EXPECT_EQ(w.size, 4096);
}

TEST(FileBufferLoading, ExactPageMultipleGivesAnEmptyWindowAtTheEnd)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("b.bin"), PatternBytes(8192)));
  Ref<FileBufferLoading> file = OpenFile(dir.File("b.bin"));
  QIStreamBufferRef none;
  // 8192 is exactly two pages, so the end falls on the start of a third page that has no bytes.
  QIStreamBufferRef w = file->ReadBuffer(none, 8192);
  EXPECT_EQ(w.start, 8192);
  EXPECT_EQ(w.size, 0);
}

TEST(FileBufferLoading, PagesAreFreedWithTheirLastWindow)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("c.bin"), PatternBytes(10000)));
  // The count covers the whole process, so the test compares with the value at its start instead
  // of with zero.
  int before = LivePageCount();
  {
    QIFStream in(dir.File("c.bin").c_str());
    char buf[100];
    in.Read(buf, sizeof buf);
    EXPECT_EQ(LivePageCount(), before + 1);
    // 9000 lies in the page that starts at 8192, so the stream has to give up the page at 0.
    in.SeekG(9000);
    in.Read(buf, sizeof buf);
    EXPECT_EQ(LivePageCount(), before + 1); // the old page went with its window
  }
  EXPECT_EQ(LivePageCount(), before);
}

TEST(FileBufferLoading, MissingFilesDirectoriesAndFifosAreErrors)
{
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so the test
  // would hang.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  for (const char *name : {"missing.bin", "sub", "fifo"})
  {
    SCOPED_TRACE(name);
    Ref<FileBufferLoading> file = OpenFile(dir.File(name)); // a FIFO must not block
    EXPECT_TRUE(file->IsError());
    EXPECT_EQ(file->GetSize(), 0);
    EXPECT_EQ(file->GetHandle(), OsFileHandle::None);
    QIStreamBufferRef none;
    // A buffer in the error state still answers ReadBuffer, with an empty window.
    EXPECT_EQ(file->ReadBuffer(none, 0).size, 0);
  }
  EXPECT_EQ(OpenFile(dir.File("missing.bin"))->GetOpenError(), LSNoSuchFile);
}

TEST(FileBufferLoading, BackslashSeparatesFolders)
{
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileText(dir.File("sub/x.txt"), "hello"));
  // The file was created with '/' but is named with backslashes here, so both the stream and
  // FileSize have to convert them.
  std::string name = dir.Path() + "\\sub\\x.txt";
  QIFStream in(name.c_str());
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(in.GetDataSize(), 5);
  EXPECT_EQ(FileSize(name.c_str()), 5);
}

TEST(FileBufferLoading, DataIsNotInMemory)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("d.bin"), PatternBytes(300)));
  Ref<FileBufferLoading> file = OpenFile(dir.File("d.bin"));
  LogCapture log;
  EXPECT_EQ(file->GetData(), nullptr);
  // A part of it has no data either (and never points past null).
  Ref<FileBufferSub> sub = new FileBufferSub(file, 100, 50);
  EXPECT_EQ(sub->GetData(), nullptr);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "QStream/qstream(350) : Cannot return data\n");
}

TEST(FileServer, DescriptorZeroIsAValidHandle)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.File("zero.txt"), "abc"));
  // POSIX open returns the lowest free descriptor, so closing standard input makes the next open
  // return 0. The duplicate keeps standard input so that it can be put back.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  OsFileHandle handle = QIFileServerFunctionsHook->OpenReadHandle(dir.File("zero.txt").c_str());
  bool isZero = OsFile::Descriptor(handle) == 0;
  bool valid = QIFileServerFunctionsHook->CheckReadHandle(handle);
  int size = QIFileServerFunctionsHook->GetFileSize(handle);
  QIStreamBufferRef page = QIFileServerFunctionsHook->Read(handle, 1, 2);
  // Results are collected in locals and checked only after descriptor 0 is restored, so a failing
  // check cannot leave the process without standard input.
  std::string text = page.size == 2 ? std::string(page.buffer->GetData(), 2) : std::string();
  QIFileServerFunctionsHook->CloseReadHandle("zero.txt", handle);
  dup2(saved, 0);
  close(saved);
  EXPECT_TRUE(isZero);
  EXPECT_TRUE(valid);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(text, "bc");
}

TEST(FileServer, SizesAndTimeStamps)
{
  TempDir dir;
  std::string path = dir.File("t.bin");
  ASSERT_TRUE(WriteFileBytes(path, PatternBytes(1234)));
  // Access and modification time are both set to ten seconds after the epoch, so the stamp by name
  // and the one by handle must both be 10.
  struct timeval times[2] = {{10, 0}, {10, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  EXPECT_EQ(FileSize(path.c_str()), 1234);
  EXPECT_EQ(FileTimeStamp(path.c_str()), 10u);
  OsFileHandle handle = QIFileServerFunctionsHook->OpenReadHandle(path.c_str());
  EXPECT_EQ(QIFileServerFunctionsHook->TimeStamp(handle), 10u);
  QIFileServerFunctionsHook->CloseReadHandle(path.c_str(), handle);
  EXPECT_TRUE(PlainFileExists(path.c_str()));

  std::string missing = dir.File("none");
  EXPECT_EQ(FileSize(missing.c_str()), 0);
  EXPECT_EQ(FileTimeStamp(missing.c_str()), 0u);
  EXPECT_FALSE(PlainFileExists(missing.c_str()));
  // A folder exists but does not count as a plain file.
  EXPECT_FALSE(PlainFileExists(dir.Path().c_str()));
  EXPECT_EQ(QIFileServerFunctionsHook->GetPageSize(), 4096);
}

TEST(FileServer, CopyFileCopiesEverything)
{
  TempDir dir;
  // 70000 bytes are 17 pages of 4096 and 368 bytes more, so the copy has to go through many full
  // pages and a partial one.
  std::vector<unsigned char> bytes = PatternBytes(70000);
  ASSERT_TRUE(WriteFileBytes(dir.File("from.bin"), bytes));
  QIFileServerFunctionsHook->CopyFile(dir.File("from.bin").c_str(), dir.File("to.bin").c_str());
  EXPECT_EQ(ReadFileBytes(dir.File("to.bin")), bytes);
}

TEST(FileServer, PreloadCompletesAtOnce)
{
  struct Request : FileRequestCompletion
  {
    // Starting at -1 separates a callback that never came from one that reported 0.
    int argument = -1, result = -1;
    void RequestDone(int arg, int res) override { argument = arg, result = res; }
  } request;
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("p.bin"), PatternBytes(100)));
  QIFStream in(dir.File("p.bin").c_str());
  EXPECT_TRUE(in.PreRead(&request, 42, 0, 0, 1000));
  EXPECT_EQ(request.argument, 42);
  EXPECT_EQ(request.result, 0);
  in.PreReadSequential(100000);
}

TEST(FileServer, IsPrefixNoCase)
{
  EXPECT_EQ(IsPrefixNoCase("Data\\Textures\\a.paa", "data\\TEXTURES"), 0);
  EXPECT_EQ(IsPrefixNoCase("anything", ""), 0);
  // The result is 0 for a match, as with strcmp. A name shorter than the prefix does not match,
  // while an empty prefix matches everything.
  EXPECT_EQ(IsPrefixNoCase("dat", "data"), 1);
  EXPECT_EQ(IsPrefixNoCase("dbta", "data"), 1);
}

TEST(FileBufferSub, WindowsShareTheBasePage)
{
  TempDir dir;
  std::vector<unsigned char> bytes = PatternBytes(1000);
  ASSERT_TRUE(WriteFileBytes(dir.File("s.bin"), bytes));
  Ref<FileBufferLoading> file = OpenFile(dir.File("s.bin"));
  Ref<FileBufferSub> sub = new FileBufferSub(file, 100, 50);
  EXPECT_EQ(sub->GetSize(), 50);
  QIStreamBufferRef none;
  QIStreamBufferRef w = sub->ReadBuffer(none, 0);
  // Positions count from the start of the part, so the base page, which begins 100 bytes earlier,
  // starts at -100. The window stops at the part's end: 100 + 50 = 150 bytes.
  EXPECT_EQ(w.start, -100);
  EXPECT_EQ(w.size, 150);
  EXPECT_TRUE(w.Holds(0));
  EXPECT_TRUE(w.Holds(49));
  EXPECT_FALSE(w.Holds(50));
  EXPECT_EQ(static_cast<unsigned char>(*w.DataAt(0)), bytes[100]);

  Ref<FileBufferSub> past = new FileBufferSub(file, 6000, 10);
  // A start beyond the base is pulled back to the base's size of 1000, which leaves a part of size
  // 0.
  EXPECT_EQ(past->GetStart(), 1000);
  EXPECT_EQ(past->GetSize(), 0);
  EXPECT_FALSE(past->ReadBuffer(none, 0).Holds(0));
}

TEST(FileBufferMemory, CopiesAtMostAPage)
{
  std::vector<unsigned char> bytes = PatternBytes(10000);
  Ref<FileBufferMemory> mem = new FileBufferMemory(bytes.data(), 10000);
  EXPECT_FALSE(mem->IsError());
  EXPECT_EQ(memcmp(mem->GetData(), bytes.data(), 10000), 0);
  QIStreamBufferRef none;
  QIStreamBufferRef w = mem->ReadBuffer(none, 9000);
  // Windows on memory start at the position asked for, not at a page boundary, and hold 4096 bytes
  // or what is left.
  EXPECT_EQ(w.start, 9000);
  EXPECT_EQ(w.size, 1000);
  w = mem->ReadBuffer(w, 100);
  EXPECT_EQ(w.size, 4096);
  EXPECT_EQ(mem->ReadBuffer(w, 10000).size, 0);
  Ref<FileBufferSub> sub = new FileBufferSub(mem, 10, 20);
  EXPECT_EQ(sub->GetData(), mem->GetData() + 10);
}

TEST(IFileBuffer, ReadStopsAtTheEnd)
{
  std::vector<unsigned char> bytes = PatternBytes(5000);
  Ref<FileBufferMemory> mem = new FileBufferMemory(bytes.data(), 5000);
  std::vector<unsigned char> out(6000, 0xAA);
  EXPECT_EQ(mem->Read(out.data(), 4000, 6000), 1000);
  EXPECT_EQ(memcmp(out.data(), bytes.data() + 4000, 1000), 0);
  // The fill value after the 1000 bytes read must survive: Read may not touch the rest of the
  // destination.
  EXPECT_EQ(out[1000], 0xAA);
  EXPECT_EQ(mem->Read(out.data(), 5000, 10), 0);
  EXPECT_EQ(mem->Read(out.data(), 7000, 10), 0);
  Ref<FileBufferError> error = new FileBufferError;
  EXPECT_EQ(error->Read(out.data(), 0, 10), 0);
  EXPECT_TRUE(error->IsError());
}

TEST(StreamBuffer, ResizeKeepsTheFirstBytes)
{
  Ref<QIStreamBuffer> buf = new QIStreamBuffer(8);
  memcpy(buf->DataLock(), "abcdefgh", 8);
  // The second argument is how many old bytes to keep; the other bytes are not checked because
  // nothing is promised about them.
  buf->Resize(16, 4);
  EXPECT_EQ(buf->GetSize(), 16);
  EXPECT_EQ(std::string(buf->GetData(), 4), "abcd");
  // Ten bytes to keep do not fit in two, so the smaller number counts.
  buf->Resize(2, 10);
  EXPECT_EQ(std::string(buf->GetData(), 2), "ab");
  buf->Resize(0, 0);
  EXPECT_EQ(buf->GetSize(), 0);
}

// An output stream's buffer grows into a block of picture size and back.
TEST(StreamBuffer, ResizeKeepsTheBytesAcrossLargeBlocks)
{
  Ref<QIStreamBuffer> buf = new QIStreamBuffer(5);
  memcpy(buf->DataLock(), "abcde", 5);
  const int large = 3 << 20;
  ASSERT_TRUE(buf->Resize(large, 5));
  EXPECT_EQ(std::string(buf->GetData(), 5), "abcde");
  memset(buf->DataLock() + 5, 'x', large - 5);
  // The last byte differs from the fill, so a copy that stops one byte early shows up after the
  // next Resize.
  buf->DataLock()[large - 1] = 'z';
  ASSERT_TRUE(buf->Resize(large + 1, large));
  EXPECT_EQ(std::string(buf->GetData(), 6), "abcdex");
  EXPECT_EQ(buf->GetData()[large - 1], 'z');
  ASSERT_TRUE(buf->Resize(3, 3));
  EXPECT_EQ(std::string(buf->GetData(), 3), "abc");
}

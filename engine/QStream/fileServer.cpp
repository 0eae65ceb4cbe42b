/*
 * Implements file access on top of OsFile and publishes it through QIFileServerFunctionsHook, the
 * pointer that file buffers and the helper functions at the end go through. A handle is opened,
 * tested with CheckReadHandle, used and then closed by whoever opened it. Reads carry their own
 * position in the file.
 */
#include "engine/QStream/fileServer.h"
#include "engine/QStream/qstream.h"
#include "essentials/Strings/charTests.h"
#include <climits>

bool QIFileServerFunctions::FlushReadHandle(const char *) { return true; }

bool QIFileServerFunctions::Preload(FileRequestCompletion *request, int argument, int, OsFileHandle, long long,
                                    int)
{
  // Nothing is loaded ahead here: the request is completed before this call returns, and the data
  // are read when a window is asked for.
  if (request) request->RequestDone(argument, 0);
  return true;
}

QIStreamBufferRef QIFileServerFunctions::Read(OsFileHandle handle, long long start, int size)
{
  QIStreamBufferPage *page = new QIStreamBufferPage;
  QIStreamBufferRef window(page, start, 0);
  if (size > page->GetSize()) size = page->GetSize();
  // The size becomes the count really read, so a failed read leaves an empty window and a short
  // one ends early.
  if (size > 0) window.size = ReadInto(handle, page->DataLock(), start, size);
  return window;
}

int QIFileServerFunctions::ReadInto(OsFileHandle handle, void *dst, long long start, int size)
{
  if (size <= 0) return 0;
  long long n = OsFile::ReadAt(handle, dst, static_cast<size_t>(size), start);
  return n > 0 ? static_cast<int>(n) : 0;
}

OsFileHandle QIFileServerFunctions::OpenReadHandle(const char *name) { return OsFile::OpenRead(name); }

OsFileHandle QIFileServerFunctions::OpenWriteHandle(const char *name) { return OsFile::OpenWrite(name); }

OsFileHandle QIFileServerFunctions::OpenAppendHandle(const char *name)
{
  return OsFile::OpenAppend(name);
}

bool QIFileServerFunctions::WriteHandle(OsFileHandle handle, const void *data, int size)
{
  if (size <= 0) return true;
  return OsFile::Write(handle, data, static_cast<size_t>(size));
}

RString QIFileServerFunctions::HandleName(OsFileHandle handle)
{
  return Format("Handle %x", static_cast<unsigned>(static_cast<intptr_t>(handle)));
}

void QIFileServerFunctions::CloseReadHandle(const char *, OsFileHandle handle)
{
  if (handle != OsFileHandle::None) OsFile::Close(handle);
}

bool QIFileServerFunctions::CheckReadHandle(OsFileHandle handle) { return handle != OsFileHandle::None; }

// FileBufferLoading rounds positions to this size, and Read cuts at the page's own size, so a
// value above that would leave the tail of a page unreachable.
int QIFileServerFunctions::GetPageSize() { return 4096; }

void QIFileServerFunctions::CopyFile(const char *from, const char *to)
{
  if (!from || !to || AsciiCompareNoCase(from, to) == 0) return;
  QIFStream in;
  in.Open(from);
  QOFStream out(to);
  in.CopyTo(out);
  out.Close();
}

unsigned long long QIFileServerFunctions::TimeStamp(OsFileHandle handle)
{
  long long seconds = 0;
  if (!OsFile::ModifiedTime(handle, seconds)) return 0;
  return static_cast<unsigned long long>(seconds);
}

int QIFileServerFunctions::GetFileSize(OsFileHandle handle)
{
  long long size = OsFile::Size(handle);
  // The file buffers keep positions as int, so a file of 3 GB is reported as -1, just like a
  // failed query.
  if (size < 0 || size > INT_MAX) return -1;
  return static_cast<int>(size);
}

// To be called right after the failure, before another system call can replace the error number.
LSError QIFileServerFunctions::LastError() { return LSErrorFromErrno(OsFile::LastErrno()); }

namespace
{
// Made at compile time and never destroyed, so that streams and file buffers
// that live in static objects can still close their files at exit.
union DefaultFileServerHolder
{
  QIFileServerFunctions server;
  constexpr DefaultFileServerHolder() : server() {}
  ~DefaultFileServerHolder() {}
};
// constinit makes the compiler reject run-time initialisation, so the server is ready before
// static constructors that open files.
constinit DefaultFileServerHolder DefaultFileServer;
} // namespace

QIFileServerFunctions *QIFileServerFunctionsHook = &DefaultFileServer.server;

unsigned FileTimeStamp(const char *name)
{
  QIFileServerFunctions *fs = QIFileServerFunctionsHook;
  OsFileHandle handle = fs->OpenReadHandle(name);
  if (!fs->CheckReadHandle(handle)) return 0;
  unsigned long long stamp = fs->TimeStamp(handle);
  fs->CloseReadHandle(name, handle);
  return static_cast<unsigned>(stamp);
}

int FileSize(const char *name)
{
  QIFileServerFunctions *fs = QIFileServerFunctionsHook;
  OsFileHandle handle = fs->OpenReadHandle(name);
  if (!fs->CheckReadHandle(handle)) return 0;
  int size = fs->GetFileSize(handle);
  fs->CloseReadHandle(name, handle);
  // 0 stands for missing, empty and oversized files alike.
  return size < 0 ? 0 : size;
}

bool PlainFileExists(const char *name)
{
  QIFileServerFunctions *fs = QIFileServerFunctionsHook;
  OsFileHandle handle = fs->OpenReadHandle(name);
  if (!fs->CheckReadHandle(handle)) return false;
  fs->CloseReadHandle(name, handle);
  return true;
}

int IsPrefixNoCase(const char *text, const char *prefix)
{
  // The NUL ending a shorter text differs from the prefix character still due, so the loop stops
  // before running past it; an empty prefix matches any text.
  for (; *prefix; ++prefix, ++text)
    if (AsciiToLower(*text) != AsciiToLower(*prefix)) return 1;
  return 0;
}

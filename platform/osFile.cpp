/*
 * Wraps POSIX descriptors in opaque handles: the open functions give one, the other calls turn it
 * back through Descriptor, and Close ends it. Failures are recorded by Fail in a thread-local that
 * successful calls leave untouched, so LastErrno tells something only right after a failure.
 * Opens, reads and writes interrupted by a signal are repeated.
 */
#include "platform/osFile.h"
#include "platform/osPath.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
thread_local int lastErrno = 0;

// Descriptor d is handle d + 1, so that descriptor 0 stays a valid handle.
OsFileHandle FromDescriptor(int fd) { return fd < 0 ? OsFileHandle::None : static_cast<OsFileHandle>(fd + 1); }

// Answers -1 so that functions returning a count can return it directly; those returning bool
// discard it with a comma and answer false.
int Fail(int err)
{
  lastErrno = err;
  return -1;
}

OsFileHandle OpenForWriting(const char *path, int flags)
{
  if (!path || !*path)
  {
    Fail(ENOENT);
    return OsFileHandle::None;
  }
  std::string osPath = OsPath(path);
  int fd;
  // O_CLOEXEC keeps the descriptor out of programs started by exec; the process's umask narrows
  // the 0666 of a new file.
  do fd = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno);
  return FromDescriptor(fd);
}
} // namespace

namespace OsFile
{
int Descriptor(OsFileHandle handle) { return static_cast<int>(static_cast<intptr_t>(handle) - 1); }

int LastErrno() { return lastErrno; }

OsFileHandle OpenRead(const char *path)
{
  if (!path || !*path)
  {
    Fail(ENOENT);
    return OsFileHandle::None;
  }
  // Non-blocking, so that a FIFO given by name is refused instead of waiting
  // for a writer.
  std::string osPath = OsPath(path);
  int fd;
  do fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
  {
    Fail(errno);
    return OsFileHandle::None;
  }
  // The open descriptor is examined, not the path, so the file checked is the one that will be
  // read, even if the name is replaced meanwhile.
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = EINVAL;
  // The error was kept in err because close may overwrite errno.
  if (err != 0)
  {
    ::close(fd);
    Fail(err);
    return OsFileHandle::None;
  }
  // Non-blocking mode was wanted for the open alone, so the other flags are kept and only that one
  // is cleared.
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return FromDescriptor(fd);
}

FILE *OpenReadStream(const char *path)
{
  OsFileHandle handle = OpenRead(path);
  if (handle == OsFileHandle::None) return nullptr;
  // On success the stream owns the descriptor: fclose ends it, and the handle must not be closed
  // as well.
  FILE *f = fdopen(Descriptor(handle), "rb");
  if (!f)
  {
    // Recorded before Close, which may change errno.
    Fail(errno);
    Close(handle);
  }
  return f;
}

OsFileHandle OpenWrite(const char *path) { return OpenForWriting(path, O_TRUNC); }

OsFileHandle OpenAppend(const char *path) { return OpenForWriting(path, O_APPEND); }

bool Close(OsFileHandle handle)
{
  if (handle == OsFileHandle::None) return Fail(EBADF), false;
  // Linux releases the descriptor even when close reports EINTR: no retry.
  if (::close(Descriptor(handle)) != 0) return Fail(errno), false;
  return true;
}

long long ReadAt(OsFileHandle handle, void *dst, size_t size, long long offset)
{
  if (handle == OsFileHandle::None) return Fail(EBADF);
  if (offset < 0) return Fail(EINVAL);
  char *p = static_cast<char *>(dst);
  long long done = 0;
  while (size > 0)
  {
    // pread takes its own offset and leaves the descriptor's position alone.
    ssize_t n = ::pread(Descriptor(handle), p, size, static_cast<off_t>(offset + done));
    if (n < 0)
    {
      if (errno == EINTR) continue;
      // An error after some data gives the short count: 4096 bytes and then EIO answers 4096, and
      // LastErrno is not updated.
      return done > 0 ? done : Fail(errno);
    }
    if (n == 0) break; // end of file
    p += n;
    done += n;
    size -= static_cast<size_t>(n);
  }
  return done;
}

bool Write(OsFileHandle handle, const void *src, size_t size)
{
  if (handle == OsFileHandle::None) return Fail(EBADF), false;
  const char *p = static_cast<const char *>(src);
  while (size > 0)
  {
    ssize_t n = ::write(Descriptor(handle), p, size);
    if (n < 0)
    {
      if (errno == EINTR) continue;
      // Bytes from earlier rounds may already be in the file when this fails.
      return Fail(errno), false;
    }
    // Without this, a write that takes nothing would repeat for ever.
    if (n == 0) return Fail(EIO), false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long long Size(OsFileHandle handle)
{
  if (handle == OsFileHandle::None) return Fail(EBADF);
  struct stat st;
  if (fstat(Descriptor(handle), &st) != 0) return Fail(errno);
  return static_cast<long long>(st.st_size);
}

bool ModifiedTime(OsFileHandle handle, long long &seconds)
{
  seconds = 0;
  if (handle == OsFileHandle::None) return Fail(EBADF), false;
  struct stat st;
  if (fstat(Descriptor(handle), &st) != 0) return Fail(errno), false;
  seconds = static_cast<long long>(st.st_mtim.tv_sec);
  return true;
}
} // namespace OsFile

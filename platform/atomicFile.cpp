#include "platform/atomicFile.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool AtomicFileWriter::Open(const char *target)
{
  Abort();
  _errno = 0;
  _target = target ? target : "";
  if (_target.empty())
  {
    _errno = ENOENT;
    return false;
  }
  struct stat st;
  bool exists = stat(_target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
  {
    _errno = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(st.st_mode))
  {
    // A device, FIFO or socket has no contents to keep, and renaming a file
    // over it would destroy the node: it is written directly.
    int fd;
    do fd = ::open(_target.c_str(), O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
      _errno = errno;
      return false;
    }
    _fd = fd;
    _direct = true;
    return true;
  }
  // The temporary lives beside the target so that the rename stays on one
  // file system.
  std::string tmpl = _target + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0)
  {
    _errno = errno;
    return false;
  }
  mode_t mode;
  if (exists) mode = st.st_mode & 07777;
  else
  {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  _fd = fd;
  _temp = name.data();
  return true;
}

bool AtomicFileWriter::WriteLoop(const void *data, size_t size, bool at, long long offset)
{
  if (_fd < 0) return false;
  const char *p = static_cast<const char *>(data);
  while (size > 0)
  {
    ssize_t n = at ? ::pwrite(_fd, p, size, static_cast<off_t>(offset)) : ::write(_fd, p, size);
    if (n < 0 && at && errno == ESPIPE && _direct)
    {
      at = false; // a pipe: the rest goes in order
      continue;
    }
    if (n < 0)
    {
      if (errno == EINTR) continue;
      _errno = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool AtomicFileWriter::Commit()
{
  if (_fd < 0) return false;
  if (_errno != 0)
  {
    Abort();
    return false;
  }
  int fd = _fd;
  _fd = -1;
  if (_direct)
  {
    _direct = false;
    if (::close(fd) != 0)
    {
      _errno = errno;
      return false;
    }
    return true;
  }
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
  {
    _errno = errno;
    ::close(fd);
    unlink(_temp.c_str());
    _temp.clear();
    return false;
  }
  if (::close(fd) != 0)
  {
    _errno = errno;
    unlink(_temp.c_str());
    _temp.clear();
    return false;
  }
  if (rename(_temp.c_str(), _target.c_str()) != 0)
  {
    _errno = errno;
    unlink(_temp.c_str());
    _temp.clear();
    return false;
  }
  _temp.clear();
  return true;
}

void AtomicFileWriter::Abort()
{
  if (_fd >= 0)
  {
    ::close(_fd);
    _fd = -1;
  }
  _direct = false;
  if (!_temp.empty())
  {
    unlink(_temp.c_str());
    _temp.clear();
  }
}

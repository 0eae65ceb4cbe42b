#include "platform/atomicFile.h"
#include "platform/liveTempFiles.h"
#include "platform/osPath.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Links are followed at most this many times, as the kernel does.
constexpr int MaxLinkSteps = 40;

// The file a path finally names: each symbolic link on the last component
// is replaced by its text, relative texts taken from the link's folder. A
// name that does not exist (a new file, or a dangling link's target) ends
// the walk. False with errno (ELOOP) when the chain does not end.
bool FollowLinks(std::string &path)
{
  for (int step = 0; step < MaxLinkSteps; ++step)
  {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= text.size())
    {
      errno = ENAMETOOLONG; // the link grew while it was read
      return false;
    }
    std::string link(text.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (link.empty() || link[0] == '/' || slash == std::string::npos) path = link;
    else path = path.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

// Whether the permission bits let this process write the file. Root passes
// every permission check of the system, yet a file that nobody may write is
// kept from it too, as a save must not replace a read-only file.
bool MayWrite(const std::string &path, const struct stat &st)
{
  if (geteuid() == 0) return (st.st_mode & 0222) != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The temporary beside the target: a short name of its own, so that a target
// name near the file-name limit still leaves room for it.
std::string TempTemplate(const std::string &target)
{
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + ".morwick-XXXXXX";
}
} // namespace

bool AtomicFileWriter::Open(const char *target)
{
  Abort();
  _errno = 0;
  _target = OsPath(target);
  if (_target.empty())
  {
    _errno = ENOENT;
    return false;
  }
  if (!FollowLinks(_target))
  {
    _errno = errno;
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
  if (exists && !MayWrite(_target, st))
  {
    _errno = EACCES;
    return false;
  }
  // The temporary lives beside the target so that the rename stays on one
  // file system. No terminating signal may come between its creation and
  // its entry among the live temporaries: blocked here, and for their life
  // on the program's other threads (see SignalBlock).
  std::string tmpl = TempTemplate(_target);
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd;
  {
    LiveTempFiles::SignalBlock block;
    fd = mkstemp(name.data());
    if (fd < 0)
    {
      _errno = errno;
      return false;
    }
    _slot = LiveTempFiles::Add(name.data());
  }
  mode_t mode;
  if (exists)
  {
    // The owner first, as changing it may clear the set-id bits. An owner or
    // group the process may not give stays its own, as with a copy.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) errno = 0;
    mode = st.st_mode & 07777;
  }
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

void AtomicFileWriter::ForgetTemp(bool remove)
{
  if (_temp.empty()) return;
  if (remove) unlink(_temp.c_str());
  LiveTempFiles::Remove(_slot);
  _slot = -1;
  _temp.clear();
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
    ForgetTemp(true);
    return false;
  }
  if (::close(fd) != 0)
  {
    _errno = errno;
    ForgetTemp(true);
    return false;
  }
  if (rename(_temp.c_str(), _target.c_str()) != 0)
  {
    _errno = errno;
    ForgetTemp(true);
    return false;
  }
  ForgetTemp(false);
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
  ForgetTemp(true);
}

#include "platform/atomicFile.h"
#include "platform/liveTempFiles.h"
#include "platform/osPath.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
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

// The folder part of a path, its last slash included; empty for a bare name.
std::string FolderOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A temporary beside the target has a short name of its own, so that a
// target name near the file-name limit still leaves room for it: this
// prefix and six letters.
constexpr const char *TempPrefix = ".morwick-";
constexpr int TempLetters = 6;
// Fresh names tried for an unnamed temporary before giving up.
constexpr int NamingAttempts = 100;

std::atomic<bool> namedTemporariesOnly{false};

// The name under which /proc shows an open file.
std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Six letters of the kind that mkstemp chooses.
std::string RandomLetters()
{
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[sizeof(int64_t)] = {};
  if (getrandom(bytes, TempLetters, 0) != TempLetters)
  {
    // A kernel without getrandom: the clock differs from one try to the next.
    int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    memcpy(bytes, &now, sizeof now);
  }
  std::string text;
  for (int i = 0; i < TempLetters; ++i) text += letters[bytes[i] % (sizeof letters - 1)];
  return text;
}
} // namespace

void SetAtomicFileNamedTemporariesOnly(bool namedOnly) { namedTemporariesOnly = namedOnly; }

bool AtomicFileWriter::CreateTemp()
{
  std::string folder = FolderOf(_target);
  if (!namedTemporariesOnly)
  {
    int fd;
    do fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    // The name comes later through /proc; without it, or where the file
    // system refuses unnamed files, the temporary is named from the start.
    if (fd >= 0 && access(ProcFdPath(fd).c_str(), F_OK) != 0)
    {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0)
    {
      _fd = fd;
      _unnamed = true;
      return true;
    }
  }
  // No terminating signal may come between the creation of a named
  // temporary and its entry among the live temporaries: blocked here, and
  // for their life on the program's other threads (see SignalBlock).
  std::string tmpl = folder + TempPrefix + std::string(TempLetters, 'X');
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  LiveTempFiles::SignalBlock block;
  int fd = mkstemp(name.data());
  if (fd < 0)
  {
    _errno = errno;
    return false;
  }
  _slot = LiveTempFiles::Add(name.data());
  _fd = fd;
  _temp = name.data();
  return true;
}

bool AtomicFileWriter::NameTemp(int fd)
{
  std::string from = ProcFdPath(fd), folder = FolderOf(_target);
  for (int attempt = 0; attempt < NamingAttempts; ++attempt)
  {
    std::string name = folder + TempPrefix + RandomLetters();
    // Named, the temporary is a live temporary until the rename.
    LiveTempFiles::SignalBlock block;
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    {
      _slot = LiveTempFiles::Add(name.c_str());
      _temp = name;
      _unnamed = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  _errno = errno;
  _unnamed = false;
  return false;
}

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
  // file system.
  if (!CreateTemp()) return false;
  int fd = _fd;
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
  if (_unnamed && !NameTemp(fd))
  {
    ::close(fd);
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
  _unnamed = false; // closing it was all an unnamed temporary needed
  ForgetTemp(true);
}

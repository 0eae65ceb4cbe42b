/*
 * Decides from environment variables and trial connections to local sockets whether a window could
 * open. CanOpenDisplay walks the platform list and stops at the first entry that PlatformCanOpen
 * accepts; with no entry it tries Wayland, then X. A trial connection is closed at once and
 * carries no data.
 */
#include "img/viewer/displayCheck.h"
#include "essentials/Strings/charTests.h"
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
bool ConnectsToUnixSocket(const std::string &path, bool abstract)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;
  // The >= leaves a byte for the terminating zero of a file path, which the zeroed addr already
  // holds.
  if (path.size() + offset >= sizeof addr.sun_path)
  {
    close(fd);
    return false;
  }
  memcpy(addr.sun_path + offset, path.data(), path.size());
  // An abstract name starts after a zero byte and its length counts no terminator, since each
  // counted byte belongs to the name; a file path counts its terminator.
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0;
  close(fd);
  return ok;
}

// The variable's value; empty when it is not set.
std::string Variable(const char *name)
{
  const char *value = getenv(name);
  return value ? value : "";
}

bool ReachesX()
{
  std::string display = Variable("DISPLAY");
  if (display.empty()) return false;
  // ":N" or ":N.S" is a local server listening on /tmp/.X11-unix/XN; any
  // other form (a host name) is left to the toolkit.
  if (display[0] != ':') return true;
  // ":0.1" has its dot at 2, so one character, "0", is taken; without a dot the count is huge and
  // substr stops at the end.
  std::string number = display.substr(1, display.find('.') - 1);
  std::string socketPath = "/tmp/.X11-unix/X" + number;
  return ConnectsToUnixSocket(socketPath, true) || ConnectsToUnixSocket(socketPath, false);
}

bool ReachesWayland()
{
  std::string name = Variable("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  if (name[0] != '/')
  {
    std::string runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    name = runtime + "/" + name;
  }
  return ConnectsToUnixSocket(name, false);
}

// Whether the named platform may open a window.
bool PlatformCanOpen(const std::string &name)
{
  if (AsciiCompareNoCase(name.c_str(), "xcb") == 0) return ReachesX();
  if (AsciiCompareNoCaseN(name.c_str(), "wayland", 7) == 0) return ReachesWayland();
  return !name.empty();
}
} // namespace

bool CanOpenDisplay()
{
  std::string platforms = Variable("QT_QPA_PLATFORM");
  bool named = false;
  for (size_t start = 0; start <= platforms.size();)
  {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    std::string entry = platforms.substr(start, end - start);
    std::string name = entry.substr(0, entry.find(':'));
    if (!name.empty())
    {
      named = true;
      if (PlatformCanOpen(name)) return true;
    }
    start = end + 1;
  }
  if (named) return false;
  // ReachesWayland falls back to wayland-0, so an unset variable must be ruled out first.
  return (!Variable("WAYLAND_DISPLAY").empty() && ReachesWayland()) || ReachesX();
}

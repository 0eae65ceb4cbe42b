#include "img/viewer/displayCheck.h"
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
  if (path.size() + offset >= sizeof addr.sun_path)
  {
    close(fd);
    return false;
  }
  memcpy(addr.sun_path + offset, path.data(), path.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0;
  close(fd);
  return ok;
}

bool Named(const char *variable)
{
  const char *value = getenv(variable);
  return value && *value;
}
} // namespace

bool CanOpenDisplay()
{
  if (Named("QT_QPA_PLATFORM") || Named("WAYLAND_DISPLAY")) return true;
  if (!Named("DISPLAY")) return false;
  // ":N" or ":N.S" is a local server listening on /tmp/.X11-unix/XN; any
  // other form (a host name) is left to the toolkit.
  std::string display = getenv("DISPLAY");
  if (display[0] != ':') return true;
  std::string number = display.substr(1, display.find('.') - 1);
  std::string socketPath = "/tmp/.X11-unix/X" + number;
  return ConnectsToUnixSocket(socketPath, true) || ConnectsToUnixSocket(socketPath, false);
}

// Whether a start may open a window: the display check that decides, before
// the window toolkit is loaded, between the window and the no-display message.
#include "img/viewer/displayCheck.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Sets or unsets the display variables for a scope and puts them back after.
class DisplayVariables
{
  static constexpr const char *Names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_RUNTIME_DIR"};
  static constexpr int Count = 4;
  std::optional<std::string> _saved[Count];

public:
  DisplayVariables(const char *qpa, const char *wayland, const char *display, const char *runtime)
  {
    const char *values[] = {qpa, wayland, display, runtime};
    for (int i = 0; i < Count; ++i)
    {
      if (const char *old = getenv(Names[i])) _saved[i] = old;
      values[i] ? setenv(Names[i], values[i], 1) : unsetenv(Names[i]);
    }
  }
  ~DisplayVariables()
  {
    for (int i = 0; i < Count; ++i) _saved[i] ? setenv(Names[i], _saved[i]->c_str(), 1) : unsetenv(Names[i]);
  }
};

// A socket that accepts connections at path while it lives, as a Wayland
// compositor's does.
class ListeningSocket
{
  int _fd = -1;

public:
  explicit ListeningSocket(const std::string &path)
  {
    _fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(_fd, 4) != 0) ADD_FAILURE() << path;
  }
  ~ListeningSocket() { close(_fd); }
};

TEST(DisplayCheck, ThePlatformsThatCanBeReached)
{
  TempDir runtime;
  const std::string compositorPath = runtime.File("wayland-9");
  ListeningSocket compositor(compositorPath);
  const char *dir = runtime.Path().c_str();
  const struct
  {
    const char *qpa, *wayland, *display, *runtime;
    bool canOpen;
  } cases[] = {
    {nullptr, nullptr, nullptr, dir, false},
    {"", "", "", dir, false},                 // empty is not named
    {"offscreen", nullptr, nullptr, dir, true},
    {"minimal:enable_fonts", nullptr, nullptr, dir, true}, // options after the name
    {nullptr, nullptr, "remote.example:0", dir, true}, // a remote server is the toolkit's to reach
    {nullptr, nullptr, ":987654", dir, false},         // a local server that does not listen
    {nullptr, nullptr, ":987654.0", dir, false},
    {"offscreen", nullptr, ":987654", dir, true},
    // Wayland: the socket must answer, under XDG_RUNTIME_DIR or at a path.
    {nullptr, "wayland-9", nullptr, dir, true},
    {nullptr, "wayland-8", nullptr, dir, false},
    {nullptr, "wayland-9", nullptr, nullptr, false}, // no runtime folder to look in
    {nullptr, compositorPath.c_str(), nullptr, nullptr, true},
    {nullptr, "wayland-8", ":987654", dir, false},
    {"wayland", "wayland-9", nullptr, dir, true},
    {"wayland", "wayland-8", nullptr, dir, false},
    {"Wayland-EGL", nullptr, nullptr, dir, false}, // wayland-0 does not answer
    // xcb needs the X server, whatever else is named.
    {"xcb", nullptr, nullptr, dir, false},
    {"XCB", "wayland-9", ":987654", dir, false},
    {"xcb", nullptr, "remote.example:0", dir, true},
    // A list: any platform that can start.
    {"wayland;xcb", "wayland-8", nullptr, dir, false},
    {"wayland;xcb", "wayland-8", "remote.example:0", dir, true},
    {"xcb;offscreen", nullptr, nullptr, dir, true},
    {";", nullptr, nullptr, dir, false},
    // A name the check does not know is the toolkit's to try.
    {"morwick-test-none", nullptr, nullptr, dir, true},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(std::string(c.qpa ? c.qpa : "-") + " " + (c.wayland ? c.wayland : "-") + " " +
                 (c.display ? c.display : "-") + " " + (c.runtime ? "runtime" : "-"));
    DisplayVariables env(c.qpa, c.wayland, c.display, c.runtime);
    EXPECT_EQ(CanOpenDisplay(), c.canOpen);
  }
}
} // namespace

// Whether a start may open a window: the display check that decides, before
// the window toolkit is loaded, between the window and the no-display message.
#include "img/viewer/displayCheck.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
// Sets or unsets the display variables for a scope and puts them back after.
class DisplayVariables
{
  static constexpr const char *Names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
  std::optional<std::string> _saved[3];

public:
  DisplayVariables(const char *qpa, const char *wayland, const char *display)
  {
    const char *values[] = {qpa, wayland, display};
    for (int i = 0; i < 3; ++i)
    {
      if (const char *old = getenv(Names[i])) _saved[i] = old;
      values[i] ? setenv(Names[i], values[i], 1) : unsetenv(Names[i]);
    }
  }
  ~DisplayVariables()
  {
    for (int i = 0; i < 3; ++i) _saved[i] ? setenv(Names[i], _saved[i]->c_str(), 1) : unsetenv(Names[i]);
  }
};

TEST(DisplayCheck, NamedPlatformOrDisplayWithALocalServer)
{
  const struct
  {
    const char *qpa, *wayland, *display;
    bool canOpen;
  } cases[] = {
    {nullptr, nullptr, nullptr, false},
    {"", "", "", false},                 // empty is not named
    {"offscreen", nullptr, nullptr, true},
    {nullptr, "wayland-0", nullptr, true},
    {nullptr, nullptr, "remote.example:0", true}, // a remote server is the toolkit's to reach
    {nullptr, nullptr, ":987654", false},         // a local server that does not listen
    {nullptr, nullptr, ":987654.0", false},
    {"offscreen", nullptr, ":987654", true},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(std::string(c.qpa ? c.qpa : "-") + " " + (c.wayland ? c.wayland : "-") + " " +
                 (c.display ? c.display : "-"));
    DisplayVariables env(c.qpa, c.wayland, c.display);
    EXPECT_EQ(CanOpenDisplay(), c.canOpen);
  }
}
} // namespace

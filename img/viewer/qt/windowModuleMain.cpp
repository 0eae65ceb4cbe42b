#include <type_traits>
#include "img/viewer/qt/morwickApp.h"
#include "img/viewer/windowModule.h"

// The entry of the window module (WindowModuleEntry names it): the windowed
// program as the program would run it with this front end linked in.
extern "C" int MorwickRunWindowed(int *argc, char **argv)
{
  CMorwickApp app(*argc, argv);
  return RunMorwick(*argc, argv, &app);
}
static_assert(std::is_same_v<decltype(MorwickRunWindowed), WindowModuleMain>);

/*
 * Makes the application object and lets RunMorwick supply the exit code.
 */
#include "img/viewer/qt/morwickApp.h"

int main(int argc, char **argv)
{
  CMorwickApp app(argc, argv);
  return RunMorwick(argc, argv, &app);
}

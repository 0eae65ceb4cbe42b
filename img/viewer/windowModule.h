#pragma once
#include <string>
#include "platform/dynamicLibrary.h"

// The windowed program (the Qt front end with the libraries beneath it) is a
// shared module beside the program, loaded only when a window is to open, so
// that a conversion starts without the window toolkit.

// The module's entry: runs the windowed program as RunMorwick does with the
// Qt front end and returns the exit status. argc stays with the toolkit.
using WindowModuleMain = int(int *argc, char **argv);
constexpr const char *WindowModuleEntry = "MorwickRunWindowed";

// The module's file name, and its path: beside the running executable, as the
// system knows the executable's path (never from the current folder or a
// search path); empty when that path is not known.
std::string WindowModuleFileName();
std::string WindowModulePath();

// Loads the module and runs its entry. A module that is missing, cannot be
// loaded or lacks its entry gives one line on standard error and status 1.
int RunWindowModule(int &argc, char **argv, DynamicLibraries &libraries = SystemDynamicLibraries());

/*
 * Finds the window module beside the running program, loads it and hands control to its entry,
 * whose result becomes the exit status. Each way to fail leaves entry null and fills reason, so
 * one message covers them all.
 */
#include "img/viewer/windowModule.h"
#include "platform/programPath.h"
#include <cstdio>

std::string WindowModuleFileName() { return MORWICK_WINDOW_MODULE; }

std::string WindowModulePath()
{
  std::string program = GetExecutablePath();
  size_t cut = program.rfind('/');
  // Only an absolute path will do. For "/opt/app/morwick" cut is 8, and the nine characters
  // "/opt/app/" are kept.
  if (program.empty() || program[0] != '/' || cut == std::string::npos) return "";
  return program.substr(0, cut + 1) + WindowModuleFileName();
}

int RunWindowModule(int &argc, char **argv, DynamicLibraries &libraries)
{
  std::string path = WindowModulePath();
  std::string reason;
  WindowModuleMain *entry = nullptr;
  if (path.empty()) reason = "the program's own folder is not known";
  else if (void *module = libraries.Load(path.c_str()))
  {
    // The module stays loaded until the process ends.
    entry = reinterpret_cast<WindowModuleMain *>(libraries.FindSymbol(module, WindowModuleEntry));
    if (!entry) reason = std::string("it has no entry point ") + WindowModuleEntry;
  }
  else
  {
    // The system's reason, without the path that it repeats.
    reason = libraries.LastError();
    // Searching backwards from position 0 tests for a prefix only; the 2 counts the colon and
    // space.
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    if (reason.empty()) reason = "it cannot be loaded";
  }
  if (!entry)
  {
    fprintf(stderr, "morwick: cannot load the window module %s (%s).\n",
            path.empty() ? WindowModuleFileName().c_str() : path.c_str(), reason.c_str());
    return 1;
  }
  return entry(&argc, argv);
}

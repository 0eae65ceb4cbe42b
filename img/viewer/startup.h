#pragma once
#include <string>
#include "img/Procedural/converterConfig.h"
#include "img/viewer/formatString.h"

class ViewerHost;

// The message shown when the config check fails: the template of the result
// with %1 = text and %2 = the program's file name.
std::string ConfigCheckMessage(int result, const char *text, const std::string &programFileName);

// The windowed part of the program, supplied by the toolkit front end.
class WindowedFrontEnd
{
public:
  virtual ~WindowedFrontEnd() = default;
  // Connects to the display; false when none can be opened.
  virtual bool OpenDisplay() = 0;
  // The host whose message box tells the config check's failure.
  virtual ViewerHost &Host() = 0;
  // Creates the main window with its document (the file to open, or an
  // empty document when the name is empty), shows it and runs until it
  // closes; the exit status.
  virtual int Run(const std::string &fileToOpen) = 0;
};

// What the program writes on standard error when neither a window nor a
// conversion is possible.
constexpr const char *NoDisplayMessage =
  "morwick: cannot open a window (no display); use --convert SOURCE DESTINATION to convert "
  "without one.\n";

// The file that the shell command opens: the first plain argument; empty
// without one.
std::string ShellCommandFile(int argc, const char *const *argv);

// The program's start-up: shell registration, config check, the conversion
// or the window. Without a front end (or when it finds no display) messages
// go to standard error. Returns the process exit status.
int RunMorwick(int argc, const char *const *argv, WindowedFrontEnd *frontEnd);
inline int RunMorwick(int argc, const char *const *argv) { return RunMorwick(argc, argv, nullptr); }

// The program's main: a conversion, or a start without a display, runs as
// RunMorwick without a front end, and the window toolkit is never loaded; a
// start that opens a window runs in the window module (windowModule.h).
int RunMorwickProgram(int &argc, char **argv);

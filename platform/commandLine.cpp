/*
 * Passes each argument to the callback in order, as pointers into argv, so no text is copied.
 */
#include "platform/commandLine.h"

void SplitCommandLine(int argc, const char *const *argv, const CommandLineParam &parse)
{
  for (int i = 1; i < argc; ++i)
  {
    const char *arg = argv[i];
    bool last = i == argc - 1;
    if (arg[0] == '-' || (arg[0] == '/' && arg[1] == '-')) parse(arg + 1, true, last, arg);
    else parse(arg, false, last, arg);
  }
}

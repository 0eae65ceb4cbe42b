#pragma once
#include <string>

// The full path of the running program (from /proc/self/exe; argv[0] as
// given to SetProgramPathFallback when that cannot be read).
std::string GetProgramPath();
void SetProgramPathFallback(const char *argv0);
// The program's file name: the path after its last separator.
std::string GetProgramFileName();

#pragma once
#include <string>

// The full path of the running program as the system knows it (from
// /proc/self/exe); empty when that cannot be read.
std::string GetExecutablePath();
// The same, or argv[0] as given to SetProgramPathFallback when it cannot be
// read.
std::string GetProgramPath();
void SetProgramPathFallback(const char *argv0);
// The program's file name: the path after its last separator.
std::string GetProgramFileName();

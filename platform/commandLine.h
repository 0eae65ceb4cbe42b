#pragma once
#include <functional>

// Splits the arguments after the program name: an argument beginning with
// '-' is a flag handed on without that character; one beginning with "/-" is
// a flag handed on without the '/'. Every other argument (absolute paths
// included) is plain. argument is the whole argument as typed.
using CommandLineParam = std::function<void(const char *text, bool isFlag, bool isLast, const char *argument)>;
void SplitCommandLine(int argc, const char *const *argv, const CommandLineParam &parse);

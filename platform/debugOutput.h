#pragma once
#include <functional>

// The debug output that receives every engine log line. Silent by default;
// MORWICK_LOG=stderr sends the lines to standard error, MORWICK_LOG=<path>
// appends them to that file.
void PlatformDebugOutput(const char *text);

// Tests install a sink that receives every line instead; an empty function
// restores the environment's choice.
using DebugOutputSink = std::function<void(const char *)>;
void SetDebugOutputSink(DebugOutputSink sink);

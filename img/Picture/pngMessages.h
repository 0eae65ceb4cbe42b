#pragma once
#include <png.h>

// libpng's error and warning handlers: both write the text to the debug
// output (never to standard error); the error handler then jumps back to
// the caller's recovery point.
[[noreturn]] void PngErrorToDebugOutput(png_structp png, png_const_charp message);
void PngWarningToDebugOutput(png_structp png, png_const_charp message);

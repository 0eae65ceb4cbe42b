/*
 * Formats each libpng message into a 512-byte line, where longer text is cut short and a null
 * message prints as empty text.
 */
#include "img/Picture/pngMessages.h"
#include "platform/debugOutput.h"
#include <cstdio>

void PngErrorToDebugOutput(png_structp png, png_const_charp message)
{
  char line[512];
  snprintf(line, sizeof line, "libpng error: %s\n", message ? message : "");
  PlatformDebugOutput(line);
  // libpng requires that an error handler never returns.
  png_longjmp(png, 1);
}

void PngWarningToDebugOutput(png_structp, png_const_charp message)
{
  char line[512];
  snprintf(line, sizeof line, "libpng warning: %s\n", message ? message : "");
  PlatformDebugOutput(line);
}

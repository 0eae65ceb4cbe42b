/*
 * Sends each line to the installed sink, else where the environment says, which is read anew per
 * line.
 */
#include "platform/debugOutput.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
DebugOutputSink &Sink()
{
  static DebugOutputSink sink;
  return sink;
}
} // namespace

void SetDebugOutputSink(DebugOutputSink sink) { Sink() = std::move(sink); }

void PlatformDebugOutput(const char *text)
{
  if (Sink())
  {
    Sink()(text);
    return;
  }
  const char *target = getenv("MORWICK_LOG");
  if (!target || !*target) return;
  if (strcmp(target, "stderr") == 0)
  {
    fputs(text, stderr);
    return;
  }
  // Opened and closed per line, so written text does not linger in a buffer.
  if (FILE *f = fopen(target, "a"))
  {
    fputs(text, f);
    fclose(f);
  }
}

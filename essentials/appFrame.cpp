/*
 * Gives the program one replaceable host for log lines, failures, warnings, on-screen messages,
 * ticks and localised texts. The free functions pack their variable arguments and call the
 * matching virtual through AppFrameFunctionsHook. The default object sends every kind of log line
 * through its LogMessage to the debug output, but drops on-screen messages and answers tick 0.
 * ShowWrappedMessage builds on ShowMessageF, which formats the text before the hook sees it.
 */
#include "essentials/appFrame.h"
#include "platform/debugOutput.h"
#include "essentials/Strings/charTests.h"
#include <cstdio>
#include <cstring>

void AppFrameFunctions::LogMessage(const char *format, va_list args)
{
  char buf[512];
  memset(buf, 0, sizeof buf);
  vsnprintf(buf, 512, format, args);
  AppendToBuffer512(buf, "\n");
  PlatformDebugOutput(buf);
}

void AppFrameFunctions::LogError(const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::ReportFailure(const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::LogMessageAlt(const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::ReportWarning(const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::ReportErrorCode(LSError, const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::ReportErrorAlt(const char *format, va_list args) { LogMessage(format, args); }
void AppFrameFunctions::ShowMessage(int *, int, int, const char *) {}
int AppFrameFunctions::TickCount() { return 0; }

// The default hooks are built at compile time and never destroyed, so that
// statics destroyed at exit (the string banks' late-release report) can
// still log through them.
namespace
{
// A union does not destroy its members by itself, so with the empty destructor the object stays
// usable after static destruction.
template <class T>
union Immortal
{
  T object;
  constexpr Immortal() : object() {}
  ~Immortal() {}
};
// constinit makes the compiler refuse a run-time construction, so even the earliest static
// constructors can log.
constinit Immortal<AppFrameFunctions> DefaultAppFrameFunctions;
constinit Immortal<LocalizeStringFunctions> DefaultLocalizeStringFunctions;
} // namespace

AppFrameFunctions *AppFrameFunctionsHook = &DefaultAppFrameFunctions.object;

// Needs a parameter named format in the calling function, as va_start takes it by name.
#define FORWARD(call)                                                          \
  va_list args;                                                                \
  va_start(args, format);                                                      \
  AppFrameFunctionsHook->call;                                                 \
  va_end(args)

void LogMessage(const char *format, ...) { FORWARD(LogMessage(format, args)); }
void LogError(const char *format, ...) { FORWARD(LogError(format, args)); }
void ReportFailure(const char *format, ...) { FORWARD(ReportFailure(format, args)); }
// The text goes in as an argument, so a percent sign in it is printed and not read as a format.
void ReportFailureAt(const char *source, int line, const char *text) { ReportFailure("%s(%d) : %s", source, line, text); }
void ReportAssertionFailed(const char *source, int line, const char *condition)
{
  ReportFailure("%s(%d) : Assertion failed '%s'", source, line, condition);
}
void ReportWarning(const char *format, ...) { FORWARD(ReportWarning(format, args)); }
void ReportErrorCode(LSError code, const char *format, ...) { FORWARD(ReportErrorCode(code, format, args)); }
void ReportErrorAlt(const char *format, ...) { FORWARD(ReportErrorAlt(format, args)); }
int GlobalTickCount() { return AppFrameFunctionsHook->TickCount(); }

void AppendToBuffer512(char *buffer, const char *text)
{
  // The search stops at 511, so n + len is at most 511 and the terminator stays inside the buffer.
  // With 510 characters present, room is 1 and one more character fits.
  size_t n = strnlen(buffer, 511);
  size_t room = 511 - n;
  size_t len = strlen(text);
  if (len > room) len = room;
  memcpy(buffer + n, text, len);
  buffer[n + len] = 0;
}

void ShowMessageF(int *lineHandle, int flags, int duration, const char *format, ...)
{
  char buf[512];
  memset(buf, 0, sizeof buf);
  va_list args;
  va_start(args, format);
  vsnprintf(buf, 512, format, args);
  va_end(args);
  AppFrameFunctionsHook->ShowMessage(lineHandle, flags, duration, buf);
}

void ShowWrappedMessage(int duration, const char *text, int *lineHandles, int handleCount)
{
  if (handleCount <= 0) return;
  const char *s = text ? text : "";
  int i = 1;
  // h moves on with each line shown until it reaches the last handle, which then takes all further
  // lines.
  int *h = lineHandles;
  auto showLine = [&](const char *from, size_t len) {
    char line[81];
    memcpy(line, from, len);
    line[len] = 0;
    ShowMessageF(h, 0, duration, "%s", line);
    if (i < handleCount) { ++i; ++h; }
  };
  for (;;)
  {
    const char *nl = strchr(s, '\n');
    // A line of exactly 80 characters still fits, as line has 81 bytes. A newline further away is
    // left for a later round, after the text before it has been wrapped.
    if (nl && nl - s <= 80)
    {
      showLine(s, nl - s);
      s = nl + 1;
      continue;
    }
    size_t len = strlen(s);
    if (len <= 80) break;
    // Looks back for a space to break at, which is itself dropped: with the last one at index 75,
    // 75 characters are shown and the text goes on at 76. Index 0 does not count, since a break
    // there would show an empty line; a run without a space is cut at 80.
    int k = 79;
    while (k >= 1 && !IsAsciiSpace(static_cast<unsigned char>(s[k]))) --k;
    if (k >= 1)
    {
      showLine(s, k);
      s += k + 1;
    }
    else
    {
      showLine(s, 80);
      s += 80;
    }
  }
  ShowMessageF(&lineHandles[handleCount - 1], 0, duration, "%s", s);
}

RString LocalizeStringFunctions::Localize(const char *key) { return RString(key); }

LocalizeStringFunctions *LocalizeStringFunctionsHook = &DefaultLocalizeStringFunctions.object;

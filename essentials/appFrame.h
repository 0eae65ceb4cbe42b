#pragma once
#include <cstdarg>
#include "essentials/lsError.h"
#include "essentials/Strings/rString.h"

// Host-services hook: log lines, errors, warnings, on-screen messages and a
// tick count. The default writes every log line to the debug output.
class AppFrameFunctions
{
public:
  virtual ~AppFrameFunctions() = default;
  virtual void LogMessage(const char *format, va_list args);
  virtual void LogError(const char *format, va_list args);
  virtual void ReportFailure(const char *format, va_list args);
  virtual void LogMessageAlt(const char *format, va_list args);
  virtual void ReportWarning(const char *format, va_list args);
  virtual void ReportErrorCode(LSError code, const char *format, va_list args);
  virtual void ReportErrorAlt(const char *format, va_list args);
  virtual void ShowMessage(int *lineHandle, int flags, int duration, const char *text);
  virtual int TickCount();
};

extern AppFrameFunctions *AppFrameFunctionsHook;

void LogMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ReportFailure(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A failed check of the engine with the place it was made:
// "source(line) : text" and "source(line) : Assertion failed 'condition'".
void ReportFailureAt(const char *source, int line, const char *text);
void ReportAssertionFailed(const char *source, int line, const char *condition);
void ReportWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ReportErrorCode(LSError code, const char *format, ...) __attribute__((format(printf, 2, 3)));
void ReportErrorAlt(const char *format, ...) __attribute__((format(printf, 1, 2)));
int GlobalTickCount();

// Appends text to a 512-byte buffer without passing its end.
void AppendToBuffer512(char *buffer, const char *text);
void ShowMessageF(int *lineHandle, int flags, int duration, const char *format, ...)
  __attribute__((format(printf, 4, 5)));
// Shows a text of several lines, each at most 80 characters, one handle a line.
void ShowWrappedMessage(int duration, const char *text, int *lineHandles, int handleCount);

// Localisation hook; the default returns the key unchanged.
class LocalizeStringFunctions
{
public:
  virtual ~LocalizeStringFunctions() = default;
  virtual RString Localize(const char *key);
};

extern LocalizeStringFunctions *LocalizeStringFunctionsHook;

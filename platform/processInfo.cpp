/*
 * Asks Linux for the resident memory of the process, as pages from /proc/self/statm times the page
 * size, and for the kernel's id of the calling thread.
 */
#include "platform/processInfo.h"
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Reads one decimal field; false when there is none.
bool ScanNumber(const char *&p, const char *end, unsigned long long &value)
{
  while (p < end && *p == ' ') ++p;
  if (p >= end || *p < '0' || *p > '9') return false;
  value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
  {
    // Refuses any value that one more digit could overflow: up to this limit, ten times the value
    // plus 9 still fits.
    if (value > (~0ull - 9) / 10) return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  return true;
}
} // namespace

size_t PlatformWorkingSetSize()
{
  // statm: total pages, resident pages, ...
  FILE *f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  char text[128];
  size_t n = fread(text, 1, sizeof text, f);
  fclose(f);
  const char *p = text, *end = text + n;
  unsigned long long totalPages = 0, residentPages = 0;
  // The first call leaves p just past the total, so the second reads the resident pages.
  if (!ScanNumber(p, end, totalPages) || !ScanNumber(p, end, residentPages)) return 0;
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return 0;
  return static_cast<size_t>(residentPages * static_cast<unsigned long long>(pageSize));
}

uint32_t PlatformThreadId()
{
  return static_cast<uint32_t>(syscall(SYS_gettid));
}

/*
 * Points descriptor 2 at an unlinked temporary file while a duplicate keeps the old target; Finish
 * restores that target and reads the file back. A _saved of -1 marks a capture that failed or has
 * ended.
 */
#include "platform/standardErrorCapture.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

StandardErrorCapture::StandardErrorCapture()
{
  fflush(stderr);
  char name[] = "/tmp/morwick-stderr-XXXXXX";
  _file = mkstemp(name);
  if (_file < 0) return;
  unlink(name);
  _saved = dup(STDERR_FILENO);
  if (_saved < 0 || dup2(_file, STDERR_FILENO) < 0)
  {
    if (_saved >= 0) close(_saved);
    close(_file);
    _saved = _file = -1;
  }
}

// A capture that nobody finished hands its text on to standard error.
StandardErrorCapture::~StandardErrorCapture()
{
  std::string text = Finish();
  fputs(text.c_str(), stderr);
}

std::string StandardErrorCapture::Finish()
{
  std::string text;
  if (_saved < 0) return text;
  // Must come before descriptor 2 is restored, or buffered text would miss the capture.
  fflush(stderr);
  dup2(_saved, STDERR_FILENO);
  close(_saved);
  _saved = -1;
  char buffer[4096];
  lseek(_file, 0, SEEK_SET);
  for (ssize_t n; (n = read(_file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(_file);
  _file = -1;
  return text;
}

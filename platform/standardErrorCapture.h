#pragma once
#include <string>

// Collects what is written to standard error (file descriptor 2, the C
// stream included) while it lives, so that a caller can show it too. Captures
// nest: each ends by giving its text back to whoever held standard error.
class StandardErrorCapture
{
  int _saved = -1;
  int _file = -1;

public:
  StandardErrorCapture();
  // Writes what was not taken by Finish to standard error.
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture &) = delete;
  StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;
  // Ends the capture and returns what was written; standard error is back
  // where it was (nothing is written there by this call). Empty when the
  // capture could not be set up (the text then went to standard error).
  std::string Finish();
};

#pragma once

// Result code of file, stream and config operations.
enum LSError
{
  LSNoError = 0,
  LSNoSuchFile = 1,
  LSBadFile = 2,
  LSBadStructure = 3,
  LSUnsupportedFormat = 4,
  LSVersionTooNew = 5,
  LSVersionTooOld = 6,
  LSDiskFull = 7,
  LSAccessDenied = 8,
  LSDiskError = 9,
  LSNoEntry = 10,
  LSUnknownError = 12,
};

const char *LSErrorText(LSError err);
// Maps a POSIX errno value onto the system's codes.
LSError LSErrorFromErrno(int err);

/*
 * Turns result codes into fixed texts and errno values into result codes.
 */
#include "essentials/lsError.h"
#include "essentials/appFrame.h"
#include <cerrno>

const char *LSErrorText(LSError err)
{
  switch (err)
  {
  case LSNoError: return "No error";
  case LSNoSuchFile: return "No such file";
  case LSBadFile: return "Bad file (CRC, ...)";
  case LSBadStructure: return "Bad file structure";
  case LSUnsupportedFormat: return "Unsupported format";
  case LSVersionTooNew: return "Version is too new";
  case LSVersionTooOld: return "Version is too old";
  case LSDiskFull: return "Disk full";
  case LSAccessDenied: return "Access denied";
  case LSDiskError: return "Disk error";
  case LSNoEntry: return "No entry";
  case LSUnknownError: return "Unknown error";
  }
  // Reached by values without an enumerator, such as 11, which the enum skips.
  ReportFailureAt("QStream/qstream", 75, "LSError");
  return "Unknown error";
}

LSError LSErrorFromErrno(int err)
{
  switch (err)
  {
  case 0: return LSNoError;
  // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist.
  case ENOENT: case ENOTDIR: return LSNoSuchFile;
  case EACCES: case EPERM: case EROFS: case ETXTBSY: case EBUSY: return LSAccessDenied;
  case EIO: return LSDiskError;
  // An exceeded quota or file size limit counts as a full disk too.
  case ENOSPC: case EDQUOT: case EFBIG: return LSDiskFull;
  default: return LSUnknownError;
  }
}

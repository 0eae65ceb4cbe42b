#pragma once
#include <string>

// Writes a file so that a failed save never destroys what was there: the
// bytes go to a temporary file in the same folder, which Commit renames over
// the target. Where the file system allows, the temporary has no name until
// Commit gives it one just before the rename, so a process killed in any way
// while it writes leaves nothing behind. Elsewhere it is a named
// ".morwick-XXXXXX" from the start. Dropping the writer without Commit
// removes the temporary, and so do SIGINT, SIGTERM and exit while a named
// temporary exists.
//
// A symbolic link is followed to the file it finally names: that file is
// replaced, the link stays. A file that exists must be writable (by its
// permission bits, also for root) and keeps its permission bits and, as far
// as the process may set them, its owner and group.
class AtomicFileWriter
{
  std::string _target;
  std::string _temp;
  int _fd = -1;
  int _errno = 0;
  int _slot = -1;        // the temporary's entry among the live temporaries
  bool _direct = false;  // the target is a device or FIFO, written in place
  bool _unnamed = false; // the temporary has no name yet

  // Creates the temporary in the target's folder, unnamed where it can.
  bool CreateTemp();
  // Gives the unnamed temporary a fresh name beside the target.
  bool NameTemp(int fd);

  // The one write loop: at the offset when at, else at the current position.
  bool WriteLoop(const void *data, size_t size, bool at, long long offset);
  // Ends the temporary's life as a live temporary, removing the file first
  // when remove is set.
  void ForgetTemp(bool remove);

public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;
  ~AtomicFileWriter() { Abort(); }

  // Creates the temporary; false (with Errno) when the folder refuses it, the
  // target is a directory or a file that may not be written, or a link chain
  // does not end.
  bool Open(const char *target);
  bool IsOpen() const { return _fd >= 0; }
  int Fd() const { return _fd; }
  // Writes all bytes, looping over short writes; false and Errno on failure.
  bool Write(const void *data, size_t size) { return WriteLoop(data, size, false, 0); }
  // Writes at an absolute offset (for patching what was written before).
  bool WriteAt(const void *data, size_t size, long long offset) { return WriteLoop(data, size, true, offset); }
  // Flushes to disk and renames over the target.
  bool Commit();
  void Abort();
  int Errno() const { return _errno; }
  // Whether the open temporary has no name (the file system allows it).
  bool WritesUnnamed() const { return _unnamed; }
  void SetErrno(int err) { _errno = err; }
  // The file that Commit replaces: the name given, its links followed.
  const std::string &Target() const { return _target; }
};

// Tests make every writer use a named temporary, as on a file system that
// has no unnamed files.
void SetAtomicFileNamedTemporariesOnly(bool namedOnly);

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The operating system's files behind a small interface (POSIX here), so that
// the engine never calls the OS directly. A handle is opaque: None (0) is the
// only invalid value, every open file (descriptor 0 included) has another.
enum class OsFileHandle : intptr_t
{
  None = 0
};

namespace OsFile
{
// Opens an existing regular file for reading; a directory or any other kind
// of file is refused. None on failure (see LastErrno).
OsFileHandle OpenRead(const char *path);
// OpenRead as a C stream ("rb"): a FIFO, device or directory is refused at
// once instead of blocking the open. Null on failure (see LastErrno).
FILE *OpenReadStream(const char *path);
// Creates or truncates a file for writing.
OsFileHandle OpenWrite(const char *path);
// Opens or creates a file for writing at its end.
OsFileHandle OpenAppend(const char *path);
// False when the OS reports an error while closing.
bool Close(OsFileHandle handle);

// Reads up to size bytes at offset, looping over short reads until the end
// of the file; answers the bytes read, or -1 on an error.
long long ReadAt(OsFileHandle handle, void *dst, size_t size, long long offset);
// Writes every byte at the current position, looping over short writes.
bool Write(OsFileHandle handle, const void *src, size_t size);

// Size in bytes, -1 on failure.
long long Size(OsFileHandle handle);
// Last modification in seconds since 1 January 1970 UTC; false on failure.
bool ModifiedTime(OsFileHandle handle, long long &seconds);

// errno of the last call of this thread that failed.
int LastErrno();
// The descriptor behind a handle, -1 for None.
int Descriptor(OsFileHandle handle);
} // namespace OsFile

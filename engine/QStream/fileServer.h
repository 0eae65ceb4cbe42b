#pragma once
#include "engine/QStream/streamBuffer.h"
#include "essentials/Strings/rString.h"
#include "essentials/lsError.h"
#include "platform/osFile.h"

// Told when a range asked for with PreRead is ready.
class FileRequestCompletion
{
public:
  virtual ~FileRequestCompletion() = default;
  // argument: what the requester passed along; result 0: ready.
  virtual void RequestDone(int argument, int result) = 0;
};

// The file-server hook: every file that the streams read is opened, paged in
// and sized through it. The default works on the OS files of platform/osFile
// and accepts both '/' and '\\' as separators.
class QIFileServerFunctions
{
public:
  virtual ~QIFileServerFunctions() = default;

  // Drops what is cached of a file before it is written (the default
  // caches nothing).
  virtual bool FlushReadHandle(const char *name);
  // Asks for a range to be made ready; the default tells the request at once
  // that it is (argument, 0) and answers true.
  virtual bool Preload(FileRequestCompletion *request, int argument, int priority, OsFileHandle handle,
                       long long start, int size);
  // One page: the window {page, start, bytes actually read}.
  virtual QIStreamBufferRef Read(OsFileHandle handle, long long start, int size);
  // Reads straight into dst; answers the bytes read (0 on an error).
  virtual int ReadInto(OsFileHandle handle, void *dst, long long start, int size);
  virtual OsFileHandle OpenReadHandle(const char *name);
  // Create or truncate.
  virtual OsFileHandle OpenWriteHandle(const char *name);
  virtual OsFileHandle OpenAppendHandle(const char *name);
  // Writes every byte at the handle's position.
  virtual bool WriteHandle(OsFileHandle handle, const void *data, int size);
  virtual RString HandleName(OsFileHandle handle);
  virtual void CloseReadHandle(const char *name, OsFileHandle handle);
  virtual bool CheckReadHandle(OsFileHandle handle);
  virtual int GetPageSize();
  // Copies a whole file; failures are not reported.
  virtual void CopyFile(const char *from, const char *to);
  // Last modification in seconds since 1 January 1970.
  virtual unsigned long long TimeStamp(OsFileHandle handle);
  // Size in bytes; -1 on failure or when the file is 2 GiB or larger (the
  // streams address bytes with 32-bit positions).
  virtual int GetFileSize(OsFileHandle handle);
  // Why the last open of this thread failed.
  virtual LSError LastError();
};

extern QIFileServerFunctions *QIFileServerFunctionsHook;

// File helpers over the installed file server (plain files, no banks).
// Seconds since 1970 of the last write (low 32 bits); 0 for a missing file.
unsigned FileTimeStamp(const char *name);
// 0 for a missing file or a failed size query.
int FileSize(const char *name);
bool PlainFileExists(const char *name);
// 0 when prefix begins text, ignoring ASCII case (an empty prefix always
// does), else 1.
int IsPrefixNoCase(const char *text, const char *prefix);

#pragma once
#include "engine/QStream/fileServer.h"
#include "engine/QStream/streamBuffer.h"
#include "essentials/Containers/buffers.h"
#include "essentials/Strings/rString.h"

// A random-access source of bytes of a known size that input streams read
// window by window.
class IFileBuffer : public RefCount
{
public:
  // The source cannot be read (it did not open).
  virtual bool IsError() const = 0;
  // The whole contents as one block, or null when they are not in memory.
  virtual const char *GetData() const = 0;
  virtual int GetSize() const = 0;
  // The window holding pos; the current window is released first.
  virtual QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) = 0;
  // Asks for a range to be made ready; true when it is.
  virtual bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) = 0;
  // Hint that the range will be read in order.
  virtual void PreReadSequential(int pos, int size) = 0;
  // Copies up to size bytes from pos through ReadBuffer; answers the count.
  virtual int Read(void *dst, int pos, int size);
  // Copies straight into dst without a window when the source can; answers
  // the bytes copied, or -1 when it cannot (then ReadBuffer is the way).
  virtual int ReadDirect(void *dst, int pos, int size);
  // The open OS handle of a file, None for the others.
  virtual OsFileHandle GetHandle() const { return OsFileHandle::None; }
};

// A file on disk, read page by page through the file server.
class FileBufferLoading : public IFileBuffer
{
  RString _name;
  OsFileHandle _handle = OsFileHandle::None;
  int _size = 0;
  LSError _openError = LSNoError;

public:
  explicit FileBufferLoading(const char *name);
  ~FileBufferLoading() override;
  bool IsError() const override;
  const char *GetData() const override;
  int GetSize() const override { return _size; }
  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) override;
  void PreReadSequential(int pos, int size) override;
  int ReadDirect(void *dst, int pos, int size) override;
  OsFileHandle GetHandle() const override { return _handle; }
  // Why the file did not open.
  LSError GetOpenError() const { return _openError; }
};

// A part of another file buffer, sharing its pages.
class FileBufferSub : public IFileBuffer
{
  Ref<IFileBuffer> _base;
  int _start = 0;
  int _size = 0;

public:
  FileBufferSub(IFileBuffer *base, unsigned offset, unsigned size);
  bool IsError() const override { return _base->IsError(); }
  const char *GetData() const override;
  int GetSize() const override { return _size; }
  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) override;
  void PreReadSequential(int pos, int size) override;
  int ReadDirect(void *dst, int pos, int size) override;
  int GetStart() const { return _start; }
};

// The range of whole from offset on, size bytes at most: whole itself when
// that is all of it, else a FileBufferSub.
Ref<IFileBuffer> FileBufferPart(IFileBuffer *whole, unsigned offset, unsigned size);

// A block in memory owned by the file buffer.
class FileBufferMemory : public IFileBuffer
{
  Ref<Buffer> _data;

public:
  explicit FileBufferMemory(int size);
  FileBufferMemory(const void *data, int size);
  char *GetWritableData() { return _data->Data(); }
  bool IsError() const override { return false; }
  const char *GetData() const override { return _data->Data(); }
  int GetSize() const override { return _data->Size(); }
  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *, int, int, int, int) override { return true; }
  void PreReadSequential(int, int) override {}
  int ReadDirect(void *dst, int pos, int size) override;
};

// A file that cannot be opened: nothing is readable anywhere.
class FileBufferError : public IFileBuffer
{
public:
  bool IsError() const override { return true; }
  const char *GetData() const override { return nullptr; }
  int GetSize() const override { return 0; }
  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *, int, int, int, int) override { return true; }
  void PreReadSequential(int, int) override {}
};

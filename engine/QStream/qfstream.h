#pragma once
#include "engine/QStream/fileBuffer.h"
#include "engine/QStream/qistream.h"
#include "engine/QStream/qostream.h"
#include <memory>

// Input from a file buffer (a file, a part of one, a block in memory); the
// base of the file streams.
class QIStreamDataSource : public QIStream
{
protected:
  Ref<IFileBuffer> _source;

public:
  QIStreamDataSource() = default;
  explicit QIStreamDataSource(IFileBuffer *source) : _source(source) {}
  // Drops the current window and reads from source from now on.
  void SetSource(IFileBuffer *source);
  IFileBuffer *GetSource() const { return _source; }

  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) override;
  void PreReadSequential(int size) override;
  int GetDataSize() const override { return _source.NotNull() ? _source->GetSize() : 0; }
  int ReadDirect(void *dst, int pos, int size) override;
};

// Input from a file, whole or a sub-range.
class QIFStream : public QIStreamDataSource
{
public:
  QIFStream() = default;
  explicit QIFStream(const char *name) { Open(name); }
  // fail (and the error) is set when the file cannot be opened; offset and
  // size pick a part of the file (size is clipped to what the file has).
  void Open(const char *name, unsigned offset = 0, unsigned size = 0xFFFFFFFEu);
};

// Output to a file: written to a temporary file beside the target and
// renamed over it by a successful Close, so a failed save keeps the old file.
// Errors are not reported: test IsError (and GetError) after Close.
class QOFStream : public QOStream
{
  struct Impl;
  std::unique_ptr<Impl> _impl;

  void SetFailed(int err);

protected:
  void Overflow(int newSize) override;
  // Writes the buffer out and empties it.
  void Flush();

public:
  QOFStream();
  explicit QOFStream(const char *name);
  ~QOFStream() override;
  // Closes a file still open, then opens name.
  void Open(const char *name);
  void SeekP(int position) override;
  void Close() override;
};

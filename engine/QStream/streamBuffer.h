#pragma once
#include "essentials/Containers/linkBidir.h"
#include "essentials/Containers/refCount.h"

// A counted block of bytes that input streams read from and output streams
// collect into.
class QIStreamBuffer : public RefCount
{
protected:
  char *_buffer = nullptr;
  int _bufferSize = 0;

public:
  QIStreamBuffer() = default;
  // Allocates size bytes (not initialised).
  explicit QIStreamBuffer(int size);
  QIStreamBuffer(const QIStreamBuffer &) = delete;
  QIStreamBuffer &operator=(const QIStreamBuffer &) = delete;
  ~QIStreamBuffer() override;

  // A new block of newSize bytes holding the first keep bytes of the old one
  // (nothing when the size is unchanged). False, with the old block kept,
  // when the memory cannot be had.
  bool Resize(int newSize, int keep);
  char *DataLock() { return _buffer; }
  const char *GetData() const { return _buffer; }
  int GetSize() const { return _bufferSize; }
};

// A buffer over memory owned by somebody else: never freed here.
class QIStreamBufferTemp : public QIStreamBuffer
{
public:
  QIStreamBufferTemp(const void *data, int size);
  ~QIStreamBufferTemp() override;
};

// One page read by the file server. Every live page is linked in
// LivePageList (emptied at exit).
class QIStreamBufferPage : public QIStreamBuffer, public CountInstancesEx<QIStreamBufferPage>,
                           public TLinkBidir<>, private NoCopy
{
public:
  // Allocates the file server's page size; size 0 when that fails.
  QIStreamBufferPage();
  ~QIStreamBufferPage() override;
};

// The number of pages alive now.
int LivePageCount();

// A window of a buffer: stream position start + i is buffer data [i] for
// 0 <= i < size. The start may lie before the stream's beginning (a sub-file
// shares its base file's page).
struct QIStreamBufferRef
{
  Ref<QIStreamBuffer> buffer;
  long long start = 0;
  int size = 0;

  QIStreamBufferRef() = default;
  QIStreamBufferRef(QIStreamBuffer *buf, long long windowStart, int windowSize)
    : buffer(buf), start(windowStart), size(windowSize)
  {
  }
  // An empty window at a position, holding no buffer.
  static QIStreamBufferRef Empty(long long position) { return QIStreamBufferRef(nullptr, position, 0); }
  long long End() const { return start + size; }
  bool Holds(long long position) const { return position >= start && position < start + size; }
  const char *DataAt(long long position) const { return buffer->GetData() + (position - start); }
};

#include "engine/QStream/streamBuffer.h"
#include "engine/QStream/fileServer.h"
#include "essentials/Memory/largeBlocks.h"
#include <cstdlib>
#include <cstring>
#include <new>

// Blocks come from AllocateBlock: an output stream grows to the size of the
// file it collects.
QIStreamBuffer::QIStreamBuffer(int size)
{
  if (size > 0)
  {
    _buffer = static_cast<char *>(AllocateBlock(static_cast<size_t>(size)));
    if (!_buffer) throw std::bad_alloc();
    _bufferSize = size;
  }
}

QIStreamBuffer::~QIStreamBuffer() { FreeBlock(_buffer); }

bool QIStreamBuffer::Resize(int newSize, int keep)
{
  if (newSize < 0) newSize = 0;
  if (newSize == _bufferSize) return true;
  char *block = nullptr;
  if (newSize > 0)
  {
    block = static_cast<char *>(AllocateBlock(static_cast<size_t>(newSize)));
    if (!block) return false;
  }
  if (keep > newSize) keep = newSize;
  if (keep > _bufferSize) keep = _bufferSize;
  if (keep > 0) memcpy(block, _buffer, static_cast<size_t>(keep));
  FreeBlock(_buffer);
  _buffer = block;
  _bufferSize = newSize;
  return true;
}

QIStreamBufferTemp::QIStreamBufferTemp(const void *data, int size)
{
  _buffer = static_cast<char *>(const_cast<void *>(data));
  _bufferSize = data && size > 0 ? size : 0;
}

QIStreamBufferTemp::~QIStreamBufferTemp() { _buffer = nullptr; }

namespace
{
// The list of live pages; its destructor at exit unlinks every page left.
struct LivePages
{
  TListBidir<QIStreamBufferPage> list;
  int count = 0;
};

LivePages &LivePageList()
{
  static LivePages pages;
  return pages;
}
} // namespace

int LivePageCount() { return LivePageList().count; }

QIStreamBufferPage::QIStreamBufferPage()
{
  int size = QIFileServerFunctionsHook->GetPageSize();
  if (size > 0)
  {
    _buffer = static_cast<char *>(malloc(static_cast<size_t>(size)));
    _bufferSize = _buffer ? size : 0;
  }
  LivePageList().list.Add(this);
  ++LivePageList().count;
}

QIStreamBufferPage::~QIStreamBufferPage()
{
  free(_buffer);
  _buffer = nullptr;
  // After exit the list has let go of every page: nothing to unlink then.
  if (IsLinked())
  {
    --LivePageList().count;
    Unlink();
  }
}

/*
 * Supplies bytes at random positions to streams, taken from a file, from a part of another buffer
 * or from memory. Callers fetch one window with ReadBuffer, let Read gather several, or try
 * ReadDirect, which answers -1 where copying without a window is not possible. FileBufferLoading
 * goes through the file server hook and cuts requests to the file's size; FileBufferSub shifts
 * positions by its start and passes them to its base, so parts can be nested.
 */
#include "engine/QStream/fileBuffer.h"
#include "essentials/appFrame.h"
#include <algorithm>
#include <cstring>

namespace
{
// Narrows a range to the part inside [0, total).
void ClipRange(int &pos, int &size, int total)
{
  pos = std::clamp(pos, 0, total);
  size = std::clamp(size, 0, total - pos);
}

// The bytes a direct read of size at pos copies from a source of total
// bytes; 0 when the range lies outside.
int DirectCount(int pos, int size, int total)
{
  if (pos < 0 || pos >= total || size <= 0) return 0;
  // Subtracting first avoids the overflow that pos + size could have near the int limit.
  return std::min(size, total - pos);
}
} // namespace

int IFileBuffer::Read(void *dst, int pos, int size)
{
  char *out = static_cast<char *>(dst);
  int total = 0;
  // Takes one window per round: 5000 bytes from position 4000 of a longer file with 4096-byte
  // pages come as 96, 4096 and 808.
  while (size > 0 && pos >= 0)
  {
    QIStreamBufferRef none;
    QIStreamBufferRef window = ReadBuffer(none, pos);
    // A window that does not hold pos has nothing left to give.
    if (!window.Holds(pos) || window.buffer.IsNull()) break;
    long long left = window.End() - pos;
    int n = static_cast<int>(std::min<long long>(left, size));
    memcpy(out, window.DataAt(pos), static_cast<size_t>(n));
    out += n;
    total += n;
    pos += n;
    size -= n;
  }
  return total;
}

int IFileBuffer::ReadDirect(void *, int, int) { return -1; }

// --- FileBufferLoading

FileBufferLoading::FileBufferLoading(const char *name) : _name(name)
{
  QIFileServerFunctions *fs = QIFileServerFunctionsHook;
  OsFileHandle handle = fs->OpenReadHandle(name);
  if (!fs->CheckReadHandle(handle))
  {
    _openError = fs->LastError();
    // A failed open must not report LSNoError through GetOpenError.
    if (_openError == LSNoError) _openError = LSNoSuchFile;
    return;
  }
  int size = fs->GetFileSize(handle);
  if (size < 0)
  {
    // Unsized or too big for 32-bit positions: not readable as a stream.
    fs->CloseReadHandle(name, handle);
    _openError = LSBadFile;
    return;
  }
  // Stored last: the failing paths above leave _handle at None, so the destructor does not close
  // the handle a second time.
  _handle = handle;
  _size = size;
}

FileBufferLoading::~FileBufferLoading()
{
  if (QIFileServerFunctionsHook->CheckReadHandle(_handle)) QIFileServerFunctionsHook->CloseReadHandle(_name, _handle);
}

bool FileBufferLoading::IsError() const { return !QIFileServerFunctionsHook->CheckReadHandle(_handle); }

const char *FileBufferLoading::GetData() const
{
  ReportFailureAt("QStream/qstream", 350, "Cannot return data");
  return nullptr;
}

QIStreamBufferRef FileBufferLoading::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  current = QIStreamBufferRef();
  int pageSize = QIFileServerFunctionsHook->GetPageSize();
  if (pageSize <= 0) pageSize = 4096;
  int clipped = std::clamp(pos, 0, _size);
  // Rounds down to a page start: 5000 becomes 4096. At the end of a file of 8192 bytes b equals
  // the size, and an empty window comes back.
  int b = clipped - clipped % pageSize;
  if (b < _size && !IsError()) return QIFileServerFunctionsHook->Read(_handle, b, std::min(_size - b, pageSize));
  return QIStreamBufferRef(new QIStreamBuffer, b, 0);
}

bool FileBufferLoading::PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size)
{
  ClipRange(pos, size, _size);
  return QIFileServerFunctionsHook->Preload(request, argument, priority, _handle, pos, size);
}

void FileBufferLoading::PreReadSequential(int pos, int size)
{
  ClipRange(pos, size, _size);
  // At least 1, or the doubling would not end; a 4096-byte page grows to requests of 32768 bytes.
  int chunk = std::max(QIFileServerFunctionsHook->GetPageSize(), 1);
  while (chunk < 32768) chunk *= 2;
  while (size > 0)
  {
    int n = std::min(chunk, size);
    QIFileServerFunctionsHook->Preload(nullptr, 0, 1, _handle, pos, n);
    pos += n;
    size -= n;
  }
}

int FileBufferLoading::ReadDirect(void *dst, int pos, int size)
{
  if (IsError()) return -1;
  int n = DirectCount(pos, size, _size);
  return n > 0 ? QIFileServerFunctionsHook->ReadInto(_handle, dst, pos, n) : 0;
}

// --- FileBufferSub

FileBufferSub::FileBufferSub(IFileBuffer *base, unsigned offset, unsigned size) : _base(base)
{
  unsigned baseSize = base ? static_cast<unsigned>(std::max(base->GetSize(), 0)) : 0;
  // Clamped in unsigned arithmetic so that neither value wraps: offset 900 and size 0xFFFFFFFE on
  // a base of 1000 bytes give start 900 and size 100.
  unsigned start = std::min(offset, baseSize);
  _start = static_cast<int>(start);
  _size = static_cast<int>(std::min(baseSize - start, size));
  // Keeps _base non-null, so the other methods need no test for it.
  if (!base) _base = new FileBufferError;
}

const char *FileBufferSub::GetData() const
{
  const char *data = _base->GetData();
  return data ? data + _start : nullptr;
}

QIStreamBufferRef FileBufferSub::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  int clipped = std::clamp(pos, 0, _size);
  QIStreamBufferRef window = _base->ReadBuffer(current, clipped + _start);
  // Positions become relative to the part, so start may be negative: for a part of 1000 bytes at
  // 5000, the base window from 4096 to 8192 gets start -904, and its size is cut to 1904 so that
  // it ends at 1000.
  window.start -= _start;
  // The window never reaches past the end of the part.
  long long left = static_cast<long long>(_size) - window.start;
  window.size = static_cast<int>(std::clamp<long long>(left, 0, window.size));
  return window;
}

bool FileBufferSub::PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size)
{
  ClipRange(pos, size, _size);
  return _base->PreRead(request, argument, priority, pos + _start, size);
}

void FileBufferSub::PreReadSequential(int pos, int size)
{
  ClipRange(pos, size, _size);
  _base->PreReadSequential(pos + _start, size);
}

int FileBufferSub::ReadDirect(void *dst, int pos, int size)
{
  int n = DirectCount(pos, size, _size);
  // An empty range gives 0 without asking the base; a -1 from the base is passed on.
  return n > 0 ? _base->ReadDirect(dst, pos + _start, n) : 0;
}

Ref<IFileBuffer> FileBufferPart(IFileBuffer *whole, unsigned offset, unsigned size)
{
  if (offset != 0 || size < static_cast<unsigned>(whole->GetSize())) return new FileBufferSub(whole, offset, size);
  return whole;
}

// --- FileBufferMemory

FileBufferMemory::FileBufferMemory(int size) : _data(new Buffer(size)) {}

FileBufferMemory::FileBufferMemory(const void *data, int size) : _data(new Buffer(size))
{
  if (data && _data->Size() > 0) memcpy(_data->Data(), data, static_cast<size_t>(_data->Size()));
}

QIStreamBufferRef FileBufferMemory::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  current = QIStreamBufferRef();
  int size = GetSize();
  if (pos < 0 || pos >= size) return QIStreamBufferRef(new QIStreamBuffer, pos, 0);
  // The window starts at pos itself, not at a page start, and holds a copy: position 4500 of 5000
  // bytes gives 500 bytes.
  int n = std::min(size - pos, 4096);
  QIStreamBuffer *copy = new QIStreamBuffer(n);
  memcpy(copy->DataLock(), _data->Data() + pos, static_cast<size_t>(n));
  return QIStreamBufferRef(copy, pos, n);
}

int FileBufferMemory::ReadDirect(void *dst, int pos, int size)
{
  int n = DirectCount(pos, size, GetSize());
  if (n > 0) memcpy(dst, _data->Data() + pos, static_cast<size_t>(n));
  return n;
}

// --- FileBufferError

QIStreamBufferRef FileBufferError::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  current = QIStreamBufferRef();
  // A window of size 0 does not hold pos, so IFileBuffer::Read stops at once and answers 0.
  return QIStreamBufferRef(new QIStreamBuffer, pos, 0);
}

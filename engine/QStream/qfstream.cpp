/*
 * Connects the streams to files. Input forwards window, pre-read and direct requests to the buffer
 * in _source, which QIFStream::Open replaces. Output gathers bytes in memory, and Flush places
 * them at _base through the AtomicFileWriter when the buffer fills, a seek leaves it or the file
 * closes. A failure stays in _fail, which stops later writes and makes Close abort instead of
 * commit.
 */
#include "engine/QStream/qfstream.h"
#include "engine/QStream/pathHelper.h"
#include "platform/atomicFile.h"
#include <cerrno>
#include <exception>

// --- QIStreamDataSource

void QIStreamDataSource::SetSource(IFileBuffer *source)
{
  SetWindow(QIStreamBufferRef(), 0);
  _source = source;
}

QIStreamBufferRef QIStreamDataSource::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  if (_source.IsNull()) return QIStreamBufferRef::Empty(pos);
  return _source->ReadBuffer(current, pos);
}

bool QIStreamDataSource::PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size)
{
  if (_source.IsNull()) return true;
  return _source->PreRead(request, argument, priority, pos, size);
}

void QIStreamDataSource::PreReadSequential(int size)
{
  if (_source.NotNull()) _source->PreReadSequential(TellG(), size);
}

int QIStreamDataSource::ReadDirect(void *dst, int pos, int size)
{
  if (_source.IsNull()) return -1;
  return _source->ReadDirect(dst, pos, size);
}

// --- QIFStream

void QIFStream::Open(const char *name, unsigned offset, unsigned size)
{
  // Stays set until the source is in place, so the early return below leaves the stream failed.
  _fail = true;
  _eof = false;
  _error = LSNoError;
  SetWindow(QIStreamBufferRef(), 0);
  Ref<FileBufferLoading> file = new FileBufferLoading(name ? name : "");
  if (file->IsError())
  {
    _error = file->GetOpenError();
    _source = new FileBufferError;
    return;
  }
  _source = FileBufferPart(file, offset, size);
  _fail = false;
}

// --- QOFStream

struct QOFStream::Impl
{
  AtomicFileWriter writer;
};

QOFStream::QOFStream() : _impl(std::make_unique<Impl>()) {}

QOFStream::QOFStream(const char *name) : QOFStream() { Open(name); }

QOFStream::~QOFStream()
{
  // Dropped while an exception unwinds (out of memory part-way through a
  // save): what was written is abandoned and the old file stays.
  if (std::uncaught_exceptions() > 0) SetError(LSUnknownError);
  Close();
}

// An errno of 0 still has to mark the stream failed, hence the fallback error.
void QOFStream::SetFailed(int err) { SetError(err != 0 ? LSErrorFromErrno(err) : LSUnknownError); }

void QOFStream::Open(const char *name)
{
  Close();
  _fail = false;
  _error = LSNoError;
  _offset = _filled = _base = _total = 0;
  RString path = OsPathName(name ? name : "");
  QIFileServerFunctionsHook->FlushReadHandle(path);
  if (!_impl->writer.Open(path)) SetFailed(_impl->writer.Errno());
}

void QOFStream::Flush()
{
  if (_impl->writer.IsOpen() && !_fail && _filled > 0)
  {
    if (!_impl->writer.WriteAt(_buffer->GetData(), static_cast<size_t>(_filled), _base))
      SetFailed(_impl->writer.Errno());
  }
  // Bytes beyond _offset were written too, but the write position must not move: with _base 100,
  // _filled 50 and _offset 20, bytes 100 to 149 go out and _base becomes 120.
  _base += _offset;
  _offset = _filled = 0;
}

void QOFStream::Overflow(int) { Flush(); }

void QOFStream::SeekP(int position)
{
  // With _base 100 and _filled 50, positions 100 to 150 only move _offset; 151 flushes first and
  // becomes the new _base.
  if (position >= _base && position <= _base + _filled)
  {
    _offset = static_cast<int>(position - _base);
    return;
  }
  Flush();
  if (position < 0)
  {
    // No file has a byte before its start.
    if (_impl->writer.IsOpen()) SetFailed(EINVAL);
    position = 0;
  }
  _base = position;
}

void QOFStream::Close()
{
  if (!_impl->writer.IsOpen()) return;
  // Must precede the test of _fail, since this last write can fail as well.
  Flush();
  if (_fail) _impl->writer.Abort(); // the old file stays
  else if (!_impl->writer.Commit()) SetFailed(_impl->writer.Errno());
  _offset = _filled = _base = _total = 0;
}

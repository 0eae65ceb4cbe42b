#include "engine/QStream/qstream.h"
#include <algorithm>
#include <climits>
#include <cstring>

// --- QIStream

namespace
{
// Requests at least this big skip the windows when the source can copy
// straight into the destination.
const int DirectReadMinimum = 4096;
} // namespace

void QIStream::SetWindow(QIStreamBufferRef &&w, long long pos)
{
  _buf = std::move(w);
  if (pos < _buf.start || pos > _buf.End() || _buf.size < 0 || (_buf.size > 0 && _buf.buffer.IsNull()))
  {
    // Nothing of this window belongs to the position.
    _buf.start = pos;
    _buf.size = 0;
  }
  _data = _buf.buffer.NotNull() ? _buf.buffer->GetData() : nullptr;
  _readFromBuf = static_cast<int>(pos - _buf.start);
}

bool QIStream::Refill()
{
  int pos = TellG();
  QIStreamBufferRef w = ReadBuffer(_buf, pos);
  SetWindow(std::move(w), pos);
  return _readFromBuf < _buf.size;
}

int QIStream::GetSlow()
{
  if (!Refill())
  {
    _eof = true;
    return -1;
  }
  return static_cast<unsigned char>(_data[_readFromBuf++]);
}

int QIStream::ReadDirect(void *, int, int) { return -1; }

int QIStream::Read(void *dst, int size)
{
  char *out = static_cast<char *>(dst);
  int total = 0;
  while (size > 0)
  {
    int available = _buf.size - _readFromBuf;
    if (available <= 0)
    {
      if (size >= DirectReadMinimum)
      {
        int pos = TellG();
        int n = ReadDirect(out, pos, size);
        if (n > 0)
        {
          n = std::min(n, size);
          SetWindow(QIStreamBufferRef::Empty(static_cast<long long>(pos) + n), static_cast<long long>(pos) + n);
          out += n;
          total += n;
          size -= n;
          continue;
        }
      }
      if (!Refill())
      {
        _eof = true;
        if (total > 0) _fail = true;
        return total;
      }
      available = _buf.size - _readFromBuf;
    }
    int n = std::min(available, size);
    memcpy(out, _data + _readFromBuf, static_cast<size_t>(n));
    _readFromBuf += n;
    out += n;
    total += n;
    size -= n;
  }
  return total;
}

void QIStream::SeekG(unsigned position)
{
  long long size = std::max(GetDataSize(), 0);
  long long pos = std::min<long long>(position, size);
  if (pos >= _buf.start && pos <= _buf.End()) _readFromBuf = static_cast<int>(pos - _buf.start);
  else
  {
    // An empty window at the position; its buffer stays until the next one.
    _buf.start = pos;
    _buf.size = 0;
    _readFromBuf = 0;
  }
  _fail = _eof = false;
}

void QIStream::SetBuffer(QIStreamBuffer *buffer)
{
  int size = buffer ? buffer->GetSize() : 0;
  SetWindow(QIStreamBufferRef(buffer, 0, size), 0);
}

void QIStream::CopyTo(QOStream &out)
{
  char chunk[4096];
  while (!_eof && !_fail)
  {
    int n = Read(chunk, sizeof chunk);
    out.Write(chunk, n);
  }
}

// --- QIStrStream

void QIStrStream::Init(const void *data, int size)
{
  if (!data || size < 0) size = 0;
  SetWindow(QIStreamBufferRef(new QIStreamBufferTemp(data, size), 0, size), 0);
  _fail = _eof = false;
}

void QIStrStream::Init(const QOStream &out)
{
  QIStreamBuffer *buffer = out.GetBuffer();
  // Only what the buffer holds from position 0 on is there to read: a file
  // stream that has already written pieces out offers nothing.
  int size = 0;
  if (buffer && out.GetBase() == 0) size = std::min(out.GetTotal(), buffer->GetSize());
  SetWindow(QIStreamBufferRef(buffer, 0, size), 0);
  _fail = _eof = false;
}

QIStreamBufferRef QIStrStream::ReadBuffer(QIStreamBufferRef &current, int) { return current; }

// --- QOStream

// The buffer is not cleared: bytes that a seek skipped are zeroed when a
// write after them makes them part of the stream (Write).
QOStream::QOStream() : _buffer(new QIStreamBuffer(65536)) {}

void QOStream::SetError(LSError error)
{
  if (!_fail) _error = error;
  _fail = true;
}

int QOStream::Write(const void *data, int size)
{
  if (size > 0 && _base + _offset + size > MaxSize)
  {
    // Past the last position the stream can name: nothing of it is written,
    // so no earlier byte is overwritten either.
    SetError(LSDiskFull);
    return TellP();
  }
  const char *src = static_cast<const char *>(data);
  while (size > 0)
  {
    long long need = static_cast<long long>(_offset) + size;
    if (_buffer->GetSize() < need)
    {
      long long m = std::max(_buffer->GetSize(), 1);
      while (m < need) m *= 2;
      Overflow(static_cast<int>(std::min(m, MaxSize)));
    }
    long long room = static_cast<long long>(_buffer->GetSize()) - _offset;
    if (room <= 0) break; // the buffer could not grow (the error is set)
    // Bytes between what the buffer held and a write past it read as zero.
    if (_filled < _offset) memset(_buffer->DataLock() + _filled, 0, static_cast<size_t>(_offset - _filled));
    int n = static_cast<int>(std::min<long long>(size, room));
    memcpy(_buffer->DataLock() + _offset, src, static_cast<size_t>(n));
    _offset += n;
    NoteWritten();
    src += n;
    size -= n;
  }
  NoteWritten();
  return _base + _offset;
}

void QOStream::PutSlow(char c) { Write(&c, 1); }

// --- QOStrStream

void QOStrStream::Overflow(int newSize)
{
  if (!Grow(newSize)) SetError(LSUnknownError);
}

bool QOStrStream::Grow(int newSize)
{
  if (newSize <= _buffer->GetSize()) return true;
  int keep = static_cast<int>(std::min<long long>(_total, _buffer->GetSize()));
  if (_buffer->RefCounter() > 1)
  {
    // A reader shares the buffer: it keeps the old block, we take a copy.
    Ref<QIStreamBuffer> grown = new QIStreamBuffer;
    if (!grown->Resize(newSize, 0)) return false;
    memcpy(grown->DataLock(), _buffer->GetData(), static_cast<size_t>(keep));
    _buffer = grown;
    return true;
  }
  return _buffer->Resize(newSize, keep);
}

void QOStrStream::SeekP(int position) { _offset = std::max(position, 0); }

void QOStrStream::Reserve(int size) { Grow(size); }

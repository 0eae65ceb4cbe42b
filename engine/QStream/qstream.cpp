#include "engine/QStream/qstream.h"
#include "platform/atomicFile.h"
#include <cstring>
#include <fstream>
#include <sys/stat.h>

int QIStream::Read(void *dst, int size)
{
  if (size <= 0) return 0;
  int available = _size - _pos;
  if (available <= 0)
  {
    _eof = true;
    return 0;
  }
  int n = size < available ? size : available;
  memcpy(dst, _data + _pos, static_cast<size_t>(n));
  _pos += n;
  if (n < size)
  {
    _eof = true;
    _fail = true;
  }
  return n;
}

int QIStream::Get()
{
  if (_pos >= _size)
  {
    _eof = true;
    return -1;
  }
  return static_cast<unsigned char>(_data[_pos++]);
}

void QIStream::SeekG(unsigned position)
{
  unsigned size = static_cast<unsigned>(GetDataSize());
  _pos = static_cast<int>(position > size ? size : position);
  _fail = _eof = false;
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

void QIStrStream::Init(const void *data, int size)
{
  _owned.reset();
  _data = static_cast<const char *>(data);
  _size = size > 0 ? size : 0;
  _pos = 0;
  _fail = _eof = false;
}

void QIStrStream::Init(const QOStream &out)
{
  const QOStrStream *mem = dynamic_cast<const QOStrStream *>(&out);
  auto copy = std::make_shared<std::vector<char>>();
  if (mem) copy->assign(mem->str(), mem->str() + mem->pcount());
  _owned = copy;
  _data = copy->data();
  _size = static_cast<int>(copy->size());
  _pos = 0;
  _fail = _eof = false;
}

void QIFStream::Open(const char *name, unsigned offset, unsigned size)
{
  _owned.reset();
  _data = nullptr;
  _size = _pos = 0;
  _fail = true;
  _eof = false;
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(name, std::ios::binary);
  if (!in) return;
  auto data = std::make_shared<std::vector<char>>(std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>());
  unsigned long long fileSize = data->size();
  unsigned long long begin = offset < fileSize ? offset : fileSize;
  unsigned long long end = begin + size < fileSize ? begin + size : fileSize;
  _owned = data;
  _data = data->data() + begin;
  _size = static_cast<int>(end - begin);
  _fail = false;
}

QOStream::QOStream() : _buffer(65536) {}

int QOStream::Write(const void *data, int size)
{
  const char *src = static_cast<const char *>(data);
  while (size > 0)
  {
    if (static_cast<int>(_buffer.size()) < _offset + size)
    {
      long long m = static_cast<long long>(_buffer.size());
      while (m < static_cast<long long>(_offset) + size) m *= 2;
      Overflow(static_cast<int>(m > 0x7FFFFFFF ? 0x7FFFFFFF : m));
    }
    int room = static_cast<int>(_buffer.size()) - _offset;
    int n = size < room ? size : room;
    memcpy(_buffer.data() + _offset, src, static_cast<size_t>(n));
    _offset += n;
    if (_filled < _offset) _filled = _offset;
    src += n;
    size -= n;
  }
  if (_total < _base + _offset) _total = _base + _offset;
  return _base + _offset;
}

void QOStream::Put(char c) { Write(&c, 1); }

void QOStrStream::Overflow(int newSize) { _buffer.resize(static_cast<size_t>(newSize)); }

void QOStrStream::SeekP(int position)
{
  if (position < 0) position = 0;
  if (position > static_cast<int>(_buffer.size())) Overflow(position);
  // Bytes between the old end and a far position read as zero.
  _offset = position;
}

struct QOFStream::Impl
{
  AtomicFileWriter writer;
};

QOFStream::QOFStream() : _impl(std::make_unique<Impl>()) {}
QOFStream::QOFStream(const char *name) : QOFStream() { Open(name); }
QOFStream::~QOFStream() { Close(); }

void QOFStream::Open(const char *name)
{
  _fail = false;
  _error = LSNoError;
  _offset = _filled = _base = _total = 0;
  if (!_impl->writer.Open(name))
  {
    _fail = true;
    _error = LSErrorFromErrno(_impl->writer.Errno());
  }
}

void QOFStream::Flush()
{
  if (_impl->writer.IsOpen() && !_fail && _filled > 0)
  {
    if (!_impl->writer.WriteAt(_buffer.data(), static_cast<size_t>(_filled), _base))
    {
      _fail = true;
      _error = LSErrorFromErrno(_impl->writer.Errno());
    }
  }
  _base += _offset;
  _offset = _filled = 0;
}

void QOFStream::Overflow(int) { Flush(); }

void QOFStream::SeekP(int position)
{
  if (position >= _base && position <= _base + _filled)
  {
    _offset = position - _base;
    return;
  }
  Flush();
  _base = position;
}

void QOFStream::Close()
{
  if (!_impl->writer.IsOpen()) return;
  Flush();
  if (_fail) _impl->writer.Abort();
  else if (!_impl->writer.Commit())
  {
    _fail = true;
    if (_error == LSNoError) _error = LSErrorFromErrno(_impl->writer.Errno());
  }
  _offset = _filled = _base = _total = 0;
}

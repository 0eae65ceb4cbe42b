#pragma once
#include "engine/QStream/streamBuffer.h"
#include "essentials/lsError.h"

// Output stream: collects bytes in one growable buffer (65536 bytes to start)
// and hands it over when it is full. Positions are counted in 64 bits; a
// stream holds at most MaxSize bytes (what its 32-bit positions can name). A
// write that would go past that writes nothing and sets the stream's error; a
// buffer that cannot grow for want of memory ends the write where it ends and
// sets the error too. The error stays set.
class QOStream
{
public:
  static constexpr long long MaxSize = 0x7FFFFFFF;

protected:
  Ref<QIStreamBuffer> _buffer;
  int _offset = 0;       // write position within the buffer
  int _filled = 0;       // bytes of the buffer holding data
  long long _base = 0;   // stream position of the buffer's first byte
  long long _total = 0;  // highest stream position written
  bool _fail = false;
  LSError _error = LSNoError;

  // Makes room when the buffer is full; the new bytes are not cleared.
  virtual void Overflow(int newSize) = 0;
  void PutSlow(char c);
  // Updates filled and total after bytes were stored up to the offset.
  void NoteWritten()
  {
    if (_filled < _offset) _filled = _offset;
    if (_base + _offset > _total) _total = _base + _offset;
  }
  // Sets fail; the first error given is kept.
  void SetError(LSError error);

public:
  QOStream();
  QOStream(const QOStream &) = delete;
  QOStream &operator=(const QOStream &) = delete;
  virtual ~QOStream() = default;

  // Answers the write position afterwards.
  int Write(const void *data, int size);
  void Put(char c)
  {
    // Past the bytes written, Write zeroes the gap first.
    if (_offset <= _filled && _offset < _buffer->GetSize() && _base + _offset < MaxSize)
    {
      _buffer->DataLock()[_offset++] = c;
      NoteWritten();
    }
    else PutSlow(c);
  }
  int TellP() const { return static_cast<int>(_base + _offset); }
  virtual void SeekP(int position) = 0;
  virtual void Close() {}
  virtual bool IsError() const { return _fail; }
  LSError GetError() const { return _error; }
  int GetTotal() const { return static_cast<int>(_total); }
  // The buffer and the stream position of its first byte.
  QIStreamBuffer *GetBuffer() const { return _buffer; }
  long long GetBase() const { return _base; }
};

// Output to memory; read back with QIStrStream::Init(const QOStream &).
class QOStrStream : public QOStream
{
protected:
  // Grows to newSize keeping what was written. When the memory cannot be
  // had the buffer stays and the error is set.
  void Overflow(int newSize) override;
  // The same, answering false instead of setting the error.
  bool Grow(int newSize);

public:
  // The write position moves there (negative positions become 0); bytes
  // between the end written so far and a far position read as zero.
  void SeekP(int position) override;
  const char *str() const { return _buffer->GetData(); }
  int pcount() const { return _total; }
  // Makes room for size bytes in all, so that writing up to there needs no
  // growing and copying; what is written and the stream's end stay. Without
  // the memory nothing changes (and no error is set).
  void Reserve(int size);
};

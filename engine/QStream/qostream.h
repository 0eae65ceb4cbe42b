#pragma once
#include "engine/QStream/streamBuffer.h"
#include "essentials/lsError.h"

// Output stream: collects bytes in one growable buffer (65536 bytes to start)
// and hands it over when it is full.
class QOStream
{
protected:
  Ref<QIStreamBuffer> _buffer;
  int _offset = 0; // write position within the buffer
  int _filled = 0; // bytes of the buffer holding data
  int _base = 0;   // stream position of the buffer's first byte
  int _total = 0;  // highest stream position written

  // Makes room when the buffer is full.
  virtual void Overflow(int newSize) = 0;
  void PutSlow(char c);
  // Updates filled and total after bytes were stored up to the offset.
  void NoteWritten()
  {
    if (_filled < _offset) _filled = _offset;
    long long end = static_cast<long long>(_base) + _offset;
    if (end > _total) _total = end > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(end);
  }

public:
  QOStream();
  QOStream(const QOStream &) = delete;
  QOStream &operator=(const QOStream &) = delete;
  virtual ~QOStream() = default;

  // Answers the write position afterwards.
  int Write(const void *data, int size);
  void Put(char c)
  {
    if (_offset < _buffer->GetSize())
    {
      _buffer->DataLock()[_offset++] = c;
      NoteWritten();
    }
    else PutSlow(c);
  }
  int TellP() const { return _base + _offset; }
  virtual void SeekP(int position) = 0;
  virtual void Close() {}
  virtual bool IsError() const { return false; }
  int GetTotal() const { return _total; }
  // The buffer and the stream position of its first byte.
  QIStreamBuffer *GetBuffer() const { return _buffer; }
  int GetBase() const { return _base; }
};

// Output to memory; read back with QIStrStream::Init(const QOStream &).
class QOStrStream : public QOStream
{
protected:
  // Grows to newSize keeping what was written; new bytes read as zero.
  void Overflow(int newSize) override;

public:
  // The write position moves there (negative positions become 0); bytes
  // between the end written so far and a far position read as zero.
  void SeekP(int position) override;
  const char *str() const { return _buffer->GetData(); }
  int pcount() const { return _total; }
};

#pragma once
#include <memory>
#include <vector>
#include "essentials/Strings/rString.h"
#include "essentials/lsError.h"

class QOStream;

// Where the text now being read came from (for the config parser).
struct SourcePosition
{
  RString fileName;
  int line = 1;
};

// Buffered input stream with fail and end-of-file flags and an LSError.
// fail: a read was cut short by the end of the data, or the source did not
// open. eof: a read met the end of the data.
class QIStream
{
protected:
  // The whole data of the stream (interim: one contiguous block).
  std::shared_ptr<const std::vector<char>> _owned;
  const char *_data = nullptr;
  int _size = 0;
  int _pos = 0;
  bool _fail = false;
  bool _eof = false;
  LSError _error = LSNoError;

public:
  QIStream() = default;
  QIStream(const QIStream &) = delete;
  QIStream &operator=(const QIStream &) = delete;
  virtual ~QIStream() = default;

  // Copies up to size bytes; answers the count copied.
  int Read(void *dst, int size);
  // The next byte 0..255, or -1 at the end (sets eof, not fail).
  int Get();
  // Clipped to the data size; clears fail and eof.
  void SeekG(unsigned position);
  int TellG() const { return _pos; }
  virtual int GetDataSize() const { return _size; }
  int rest() const { return GetDataSize() - TellG(); }

  bool fail() const { return _fail; }
  bool eof() const { return _eof; }
  void clear() { _fail = _eof = false; }
  void SetFail() { _fail = true; }
  LSError GetError() const { return _error; }
  void SetError(LSError err) { _error = err; }

  virtual SourcePosition GetSourcePosition() const { return SourcePosition(); }
  virtual void SetSourcePosition(const RString &, int) {}

  // Copies the rest of the stream in 4096-byte chunks.
  void CopyTo(QOStream &out);
};

// Input over memory (not copied: the memory must outlive the stream), or
// over what an output stream wrote.
class QIStrStream : public QIStream
{
public:
  QIStrStream() = default;
  QIStrStream(const void *data, int size) { Init(data, size); }
  void Init(const void *data, int size);
  void Init(const QOStream &out);
};

// Input from a file, whole or a sub-range.
class QIFStream : public QIStream
{
public:
  // fail is set when the file cannot be opened.
  void Open(const char *name, unsigned offset = 0, unsigned size = 0xFFFFFFFEu);
};

// Buffered output stream.
class QOStream
{
protected:
  std::vector<char> _buffer;
  int _offset = 0; // write position within the buffer
  int _filled = 0; // bytes of the buffer holding data
  int _base = 0;   // stream position of the buffer's first byte
  int _total = 0;  // highest stream position written

  virtual void Overflow(int newSize) = 0;

public:
  QOStream();
  QOStream(const QOStream &) = delete;
  QOStream &operator=(const QOStream &) = delete;
  virtual ~QOStream() = default;

  // Answers the write position afterwards.
  int Write(const void *data, int size);
  void Put(char c);
  int TellP() const { return _base + _offset; }
  virtual void SeekP(int position) = 0;
  virtual void Close() {}
  virtual bool IsError() const { return false; }
  int GetTotal() const { return _total; }
};

// Output to memory.
class QOStrStream : public QOStream
{
protected:
  void Overflow(int newSize) override;

public:
  void SeekP(int position) override;
  const char *str() const { return _buffer.data(); }
  int pcount() const { return _total; }
};

// Output to a file: written to a temporary file beside the target and
// renamed over it by a successful Close, so a failed save keeps the old file.
class QOFStream : public QOStream
{
  struct Impl;
  std::unique_ptr<Impl> _impl;
  bool _fail = false;
  LSError _error = LSNoError;

protected:
  void Overflow(int newSize) override;
  void Flush();

public:
  QOFStream();
  explicit QOFStream(const char *name);
  ~QOFStream() override;
  void Open(const char *name);
  void SeekP(int position) override;
  void Close() override;
  bool IsError() const override { return _fail; }
  LSError GetError() const { return _error; }
};

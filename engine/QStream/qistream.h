#pragma once
#include "engine/QStream/fileServer.h"
#include "engine/QStream/streamBuffer.h"
#include "essentials/Strings/rString.h"
#include "essentials/lsError.h"

class QOStream;

// Where the text now being read came from (for the config parser).
struct SourcePosition
{
  RString fileName;
  int line = 1;
};

// Input stream: reads from windows of shared buffers that it asks for one at
// a time (ReadBuffer), without copying them.
// fail: a read was cut short by the end of the data, or the source did not
// open. eof: a read met the end of the data.
class QIStream
{
protected:
  QIStreamBufferRef _buf;     // the current window
  const char *_data = nullptr; // the window's first byte
  int _readFromBuf = 0;       // read offset within the window
  bool _fail = false;
  bool _eof = false;
  LSError _error = LSNoError;

  // Makes w the current window with the read offset at stream position pos;
  // a window that does not hold pos becomes an empty one at pos.
  void SetWindow(QIStreamBufferRef &&w, long long pos);
  // Fetches the window at the read position; false when it holds nothing.
  bool Refill();
  int GetSlow();

public:
  QIStream() = default;
  QIStream(const QIStream &) = delete;
  QIStream &operator=(const QIStream &) = delete;
  virtual ~QIStream() = default;

  // The window holding pos; current may be released on the way.
  virtual QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) = 0;
  // Asks for a range to be made ready; true when it is.
  virtual bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) = 0;
  // Hint that size bytes from the read position will be read.
  virtual void PreReadSequential(int size) { (void)size; }
  virtual int GetDataSize() const = 0;
  virtual SourcePosition GetSourcePosition() const { return SourcePosition(); }
  virtual void SetSourcePosition(const RString &, int) {}
  // Copies straight from the source into dst, bypassing windows, when the
  // source can (large reads); -1 when it cannot.
  virtual int ReadDirect(void *dst, int pos, int size);

  // Copies up to size bytes; answers the count copied. A read that finds
  // nothing sets eof; one cut short sets eof and fail.
  int Read(void *dst, int size);
  // The next byte 0..255, or -1 at the end (sets eof, not fail).
  int Get()
  {
    if (_readFromBuf < _buf.size) return static_cast<unsigned char>(_data[_readFromBuf++]);
    return GetSlow();
  }
  // Clipped to the data size; clears fail and eof.
  void SeekG(unsigned position);
  int TellG() const { return static_cast<int>(_buf.start + _readFromBuf); }
  int rest() const { return GetDataSize() - TellG(); }
  // The window becomes {buffer, 0, its size}.
  void SetBuffer(QIStreamBuffer *buffer);
  const QIStreamBufferRef &GetWindow() const { return _buf; }

  bool fail() const { return _fail; }
  bool eof() const { return _eof; }
  void clear() { _fail = _eof = false; }
  void SetFail() { _fail = true; }
  LSError GetError() const { return _error; }
  void SetError(LSError err) { _error = err; }

  // Copies the rest of the stream in 4096-byte chunks.
  void CopyTo(QOStream &out);
};

// Input over memory (not copied: the memory must outlive the stream), or
// over what an output stream wrote (shared: the output stream may go).
class QIStrStream : public QIStream
{
public:
  QIStrStream() = default;
  QIStrStream(const void *data, int size) { Init(data, size); }
  void Init(const void *data, int size);
  void Init(const QOStream &out);

  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *, int, int, int, int) override { return true; }
  int GetDataSize() const override { return _buf.size; }
};

/*
 * Cuts the source's window after each newline, so a reader has to come back through ReadBuffer to
 * get past it. That next call counts the line the previous window finished, which keeps
 * GetSourcePosition on the old line until reading moves beyond its newline. Reading must go
 * forward from the end of the current window; another position gets an empty window.
 */
#include "engine/QStream/preprocessedStream.h"
#include <climits>
#include <cstring>

QIPreprocessedStream::QIPreprocessedStream(QIStrStream *source) : _source(source)
{
  if (_source) _sourceBuf = _source->GetWindow();
}

QIStreamBufferRef QIPreprocessedStream::ReadBuffer(QIStreamBufferRef &current, int pos)
{
  if (!_source || pos != current.End()) return QIStreamBufferRef::Empty(pos);
  if (_endedWithNewline)
  {
    if (_line < INT_MAX) ++_line; // a #line near the limit must not wrap
    _endedWithNewline = false;
  }
  long long count = _sourceBuf.End() - pos;
  if (count <= 0 || pos < _sourceBuf.start)
  {
    _sourceBuf = _source->ReadBuffer(_sourceBuf, pos);
    count = _sourceBuf.End() - pos;
  }
  if (count <= 0 || pos < _sourceBuf.start || _sourceBuf.buffer.IsNull()) return QIStreamBufferRef::Empty(pos);
  const char *from = _sourceBuf.DataAt(pos);
  const char *lineEnd = static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(count)));
  QIStreamBufferRef window = _sourceBuf;
  if (lineEnd)
  {
    // The size counts from window.start, not from pos: for "a\nb" starting at 0, the first window
    // has size 2 and the second size 3.
    window.size = static_cast<int>(pos + (lineEnd - from) + 1 - window.start);
    _endedWithNewline = true;
  }
  else window.size = static_cast<int>(pos + count - window.start);
  return window;
}

bool QIPreprocessedStream::PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size)
{
  return _source ? _source->PreRead(request, argument, priority, pos, size) : true;
}

SourcePosition QIPreprocessedStream::GetSourcePosition() const
{
  SourcePosition position;
  position.fileName = _name;
  position.line = _line;
  return position;
}

void QIPreprocessedStream::SetSourcePosition(const RString &fileName, int line)
{
  _name = fileName;
  _line = line;
}

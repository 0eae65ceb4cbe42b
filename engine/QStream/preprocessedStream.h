#pragma once
#include "engine/QStream/qistream.h"
#include <memory>

// Reads a memory stream while counting lines for the config parser: it hands
// out windows that end right after a line end, so that the line number is
// known at every read. The number only counts forward.
class QIPreprocessedStream : public QIStream
{
  std::unique_ptr<QIStrStream> _source;
  QIStreamBufferRef _sourceBuf;
  RString _name;
  int _line = 1;
  bool _endedWithNewline = false; // the last window handed out ended with '\n'

public:
  // Takes ownership of source (deleted with the stream).
  explicit QIPreprocessedStream(QIStrStream *source);

  QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override;
  bool PreRead(FileRequestCompletion *request, int argument, int priority, int pos, int size) override;
  int GetDataSize() const override { return _source ? _source->GetDataSize() : 0; }
  SourcePosition GetSourcePosition() const override;
  void SetSourcePosition(const RString &fileName, int line) override;
};

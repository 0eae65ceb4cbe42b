#pragma once
#include <string>
#include "engine/QStream/qstream.h"

// Where expanded text goes: the run's output stream, or the text of a macro
// argument being collected.
class PreprocSink
{
  QOStream *_stream = nullptr;
  std::string *_text = nullptr;

public:
  explicit PreprocSink(QOStream &stream) : _stream(&stream) {}
  explicit PreprocSink(std::string &text) : _text(&text) {}

  bool Is(const QOStream *stream) const { return _stream && _stream == stream; }
  void Write(const char *data, int length)
  {
    if (_stream) _stream->Write(data, length);
    else _text->append(data, static_cast<size_t>(length));
  }
};

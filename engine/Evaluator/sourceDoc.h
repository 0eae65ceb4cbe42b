#pragma once
#include "essentials/Strings/rString.h"

// A source text and the name of the file it came from (empty for text that
// did not come from a file).
class SourceDoc
{
public:
  RString _filename;
  RString _content;

  SourceDoc() = default;
  SourceDoc(const RString &filename, const RString &content) : _filename(filename), _content(content) {}
  void Assign(const SourceDoc &src)
  {
    _filename = src._filename;
    _content = src._content;
  }
};

// A cursor in a source text: the file name and line used in messages, the
// text, and the byte offset in it. A plain value: copies share the strings.
class SourceDocPos
{
public:
  RString _sourceFile;
  int _sourceLine = 1;
  RString _content;
  int _pos = 0;

  SourceDocPos() = default;
  explicit SourceDocPos(const SourceDoc &doc) : _sourceFile(doc._filename), _content(doc._content) {}
};

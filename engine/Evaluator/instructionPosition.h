#pragma once
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Containers/refCount.h"

// The text and the file name that instructions were compiled from, shared by
// the instructions of one compile that name the same.
struct SourceOrigin : public RefCountPlain
{
  RString _content;
  RString _file;

  // Keeps origin when it names pos's text and file, else makes it one that does.
  static void Share(const SourceDocPos &pos, Ref<SourceOrigin> &origin);
};

// Where an instruction's text starts: what a SourceDocPos holds, in 16 bytes
// rather than 40.
class InstructionPosition
{
  Ref<SourceOrigin> _origin;
  int _line = 1;
  int _offset = 0;

public:
  InstructionPosition() = default;
  // Shares origin when it names pos's text and file, else makes origin one
  // that does.
  InstructionPosition(const SourceDocPos &pos, Ref<SourceOrigin> &origin);
  explicit InstructionPosition(const SourceDocPos &pos);
  InstructionPosition(const Ref<SourceOrigin> &origin, int line, int offset)
    : _origin(origin), _line(line), _offset(offset) {}

  const RString &File() const;
  int Line() const { return _line; }
  int Offset() const { return _offset; }
  operator SourceDocPos() const;
};

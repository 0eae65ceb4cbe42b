/*
 * Splits a source position into a line and offset of its own and a counted origin holding text and
 * file, and joins them again on conversion. Passing one origin reference through successive
 * constructions lets neighbouring instructions share it.
 */
#include "engine/Evaluator/instructionPosition.h"

static bool SameText(const RString &a, const RString &b) { return a.GetBody() == b.GetBody() || a == b; }

void SourceOrigin::Share(const SourceDocPos &pos, Ref<SourceOrigin> &origin)
{
  // Content is compared by buffer alone, so equal text in another buffer gets a new origin.
  if (!origin || origin->_content.GetBody() != pos._content.GetBody() || !SameText(origin->_file, pos._sourceFile))
  {
    // A fresh object, since earlier positions may still hold the old one.
    origin = new SourceOrigin();
    origin->_content = pos._content;
    origin->_file = pos._sourceFile;
  }
}

InstructionPosition::InstructionPosition(const SourceDocPos &pos, Ref<SourceOrigin> &origin)
  : _line(pos._sourceLine), _offset(pos._pos)
{
  SourceOrigin::Share(pos, origin);
  _origin = origin;
}

InstructionPosition::InstructionPosition(const SourceDocPos &pos)
{
  Ref<SourceOrigin> origin;
  *this = InstructionPosition(pos, origin);
}

const RString &InstructionPosition::File() const
{
  // Static, so the returned reference outlives the call when there is no origin.
  static const RString none;
  return _origin ? _origin->_file : none;
}

InstructionPosition::operator SourceDocPos() const
{
  SourceDocPos pos;
  if (_origin)
  {
    pos._content = _origin->_content;
    pos._sourceFile = _origin->_file;
  }
  pos._sourceLine = _line;
  pos._pos = _offset;
  return pos;
}

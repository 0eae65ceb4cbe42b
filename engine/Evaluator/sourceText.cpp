/*
 * Turns a run of a shared string back into strings and compares runs by their characters.
 */
#include "engine/Evaluator/sourceText.h"
#include <cstring>

RString SourceText::String() const
{
  // A NUL right after a run that begins at 0 shows that it reaches the string's end.
  if (_begin == 0 && Data()[_length] == 0) return _shared;
  return RString(Data(), _length);
}

RString SourceText::Braced() const
{
  RString text(nullptr, _length + 2);
  char *out = text.MutableData();
  out[0] = '{';
  memcpy(out + 1, Data(), static_cast<size_t>(_length));
  out[_length + 1] = '}';
  return text;
}

bool SourceText::operator==(const SourceText &other) const
{
  return _length == other._length && memcmp(Data(), other.Data(), static_cast<size_t>(_length)) == 0;
}

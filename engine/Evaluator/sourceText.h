#pragma once
#include "essentials/Strings/rString.h"

// The source text of a code value: a run of characters of a string that the
// code blocks of one script share, so that a block nested in others keeps no
// copy of its own and compiling costs memory in proportion to the script.
class SourceText
{
  RString _shared;
  int _begin = 0;
  int _length = 0;

public:
  SourceText() = default;
  // All of text.
  explicit SourceText(const RString &text) : _shared(text), _length(text.GetLength()) {}
  // The length characters of shared from begin (which hold no NUL).
  SourceText(const RString &shared, int begin, int length) : _shared(shared), _begin(begin), _length(length) {}

  const char *Data() const { return _shared.Data() + _begin; }
  int Length() const { return _length; }
  // The text as a string: the shared string itself when the run is all of
  // it (as for a text compiled whole), else a copy.
  RString String() const;
  // The text between an opening and a closing brace.
  RString Braced() const;
  bool operator==(const SourceText &other) const;
};

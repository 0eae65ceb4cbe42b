#pragma once
#include <cstdint>
#include "engine/ParamArchive/serializeClass.h"
#include "essentials/Strings/rString.h"

class CodeBlockMap;

// A script's source: the file it came from (empty for text that did not come
// from a file) and the whole text.
class SourceDoc : public SerializeClass
{
public:
  RString _filename;
  RString _content;

  SourceDoc() = default;
  SourceDoc(const RString &filename, const RString &content) : _filename(filename), _content(content) {}
  // Copies both strings from src (the bodies are shared).
  int Serialize(ParamArchive &ar) override;

  void Assign(const SourceDoc &src)
  {
    _filename = src._filename;
    _content = src._content;
  }
};

// A cursor into a source text with the file name and line used in messages.
// `#line` directives left in the text by a preprocessor change both. The
// scanning primitives stop at the text's terminating NUL; none records errors.
class SourceDocPos : public SerializeClass
{
public:
  RString _sourceFile;
  int _sourceLine = 1;
  RString _content;
  int _pos = 0;

  SourceDocPos() = default;
  explicit SourceDocPos(const SourceDoc &doc) : _sourceFile(doc._filename), _content(doc._content) {}
  // A loaded position lies inside its content.
  int Serialize(ParamArchive &ar) override;

  const char *Text() const { return _content.Data(); }
  // The character at the cursor (NUL at the end of the text).
  char Current() const { return Text()[_pos]; }
  // Moves the cursor; the line number is not touched.
  void Advance(int n) { _pos += n; }
  // Copies at most n characters from the cursor, stopping at NUL or white
  // space, and terminates buffer (which holds at least n + 1 bytes).
  // Returns the number copied. The cursor does not move.
  int PeekSymbol(char *buffer, int n) const;
  // Skips white space (counting newlines) and `#line` directives.
  void SkipBlanks();
  // Consumes one `#line N "file"` directive at the cursor. When there is no
  // complete directive nothing changes and the result is false.
  bool ParseLineDirective();
  // The run of letters, digits and underscores at the cursor (the cursor
  // does not move).
  RString ReadIdentifier() const;
  // The length of that run.
  int IdentifierLength() const;
  // Reads a number literal and moves past it: "0x" or "$" with hexadecimal
  // digits (wrapping as an unsigned 32-bit value), else a plain decimal
  // number. False (nothing consumed) when no number starts here.
  bool ReadNumber(float &value);
  // Reads a string quoted by the character at the cursor; a doubled quote
  // stands for one. Appends the text to result. False when unterminated.
  bool ReadString(RString &result);
  // With the cursor just after an opening brace: appends the text up to the
  // matching closing brace to result and moves past that brace. Braces in
  // quotes do not count. False when there is no matching brace.
  bool ReadCodeBlock(RString &result);
  // ReadCodeBlock's scan, recording in blocks the block and those within it
  // down to maxDepth levels (the block itself is level 1). False, with blocks
  // empty, when there is no matching brace.
  bool ScanCodeBlock(CodeBlockMap &blocks, int maxDepth);

private:
  // Counts one newline; a `#line` near the int limit stops there instead of
  // wrapping.
  void NextLine()
  {
    if (_sourceLine < INT32_MAX) ++_sourceLine;
  }
  static void AppendSpan(RString &result, const char *text, int from, int to);
  // With the cursor on a '#': consumes a `#line` directive, appending the
  // text before it to result and restarting the collected span after it;
  // an ordinary '#' is stepped over and stays in the span.
  bool SkipLineDirectiveIn(RString &result, int &from);
};

#pragma once
#include <string>
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramClass.h"
#include "engine/QStream/qistream.h"

class ParamFile;
class Evaluator;

// Reads config text (preprocessor output) into a class tree: one pass over
// the stream, one character at a time with one character of put-back.
// Messages carry the file and line that "#line" directives set.
class ParamTextParser
{
public:
  static constexpr int EndOfInput = -1;

  // file (may be null) provides the evaluator; it is the root whose end of
  // input ends the parse without a missing '}'.
  ParamTextParser(QIStream &in, ParamFile *file) : _in(in), _file(file) {}
  ParamTextParser(const ParamTextParser &) = delete;
  ParamTextParser &operator=(const ParamTextParser &) = delete;
  // Gives a character still put back to the stream.
  ~ParamTextParser() { Finish(); }

  // Entries into cls until its '}' (or the end of input for the root).
  LSError ParseBody(ParamClass &cls);
  // A brace-enclosed item list into items.
  LSError ParseArray(ParamRawArray &items);
  // One value word into word (Algorithms of the format); true for a quoted
  // text and for a non-empty unquoted one.
  bool ReadWord(std::string &word, bool *quoted, const char *terminators);
  // Blanks, then identifier characters; the character after them stays.
  void ReadIdentifier(std::string &word);
  // After '#': "line", a number and a file name set the stream's position.
  bool ParseLineDirective();

  // The put-back character, if any, goes back to the stream.
  void Finish();

  // "File %s, line %d: text" as a warning (ReportWarning) or an error (LogError).
  void SourceWarning(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void SourceError(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
  static constexpr int NoChar = -2;
  // A character for a message; the end of input prints as the byte 0xFF.
  static int Shown(int c) { return c & 0xFF; }
  QIStream &_in;
  ParamFile *_file;
  int _back = NoChar;
  int _depth = 0; // classes and arrays now open
  bool _unterminated = false; // the last ReadWord met the end inside quotes
  std::string _word;          // words of bodies and arrays
  std::string _directiveWord; // words of line directives (they may come inside a word)

  int Get()
  {
    if (_back == NoChar) return _in.Get();
    int c = _back;
    _back = NoChar;
    return c;
  }
  void Unget(int c)
  {
    if (c != EndOfInput) _back = c;
  }
  int SkipBlanks();
  int SkipBlanksFrom(int c);
  void SkipBlanksAndSemicolons();
  RString DirectiveFileName();
  Evaluator *GetEvaluator() const;
  RString EvaluateText(const char *text) const;

  LSError ParseClass(ParamClass &cls);
  LSError ParseDelete(ParamClass &cls);
  LSError ParseEnum(ParamClass &cls);
  LSError ParseExecute(ParamClass &cls);
  LSError ParseMember(ParamClass &cls);
  LSError ParseArrayEntry(ParamClass &cls, const RStringB &name);
  LSError ParseNested(ParamRawArray &items);
  // Adds a new entry to cls: a name already defined keeps the first entry,
  // except that a definition replaces a declaration.
  void AddMember(ParamClass &cls, ParamEntry *entry);
  void ReplaceDeclaration(ParamClass &cls, int index, ParamClass *definition);
  // An unquoted word after "__EVAL" replacement: int, float or string.
  ParamEntry *MakeValue(const RStringB &name, const std::string &text);
  IParamArrayValue *MakeItem(const std::string &text);
  RString EvaluatedWord(const std::string &text) const;
};

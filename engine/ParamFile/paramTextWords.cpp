// Config text: characters, words, identifiers, line directives and the
// messages that name a source position.
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramTextParser.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/appFrame.h"
#include <cstdio>
#include <cstring>

// Supplies the characters, words and identifiers that the statement and array parsers work on, and
// follows "#line" directives so that messages name the right source line. Everything reads through
// one put-back slot, so a method may return only the last character it took, and only before the
// next read. Readers leave the character that stopped them for the caller, who decides what it
// means.
static bool IsBlank(int c) { return c >= 0 && IsAsciiSpace(static_cast<unsigned char>(c)); }
static bool IsIdentifierChar(int c) { return c >= 0 && (IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '_'); }
// The byte 0 ends every word, as the end of the terminator list does.
static bool IsTerminator(int c, const char *terminators)
{
  return c >= 0 && strchr(terminators, c) != nullptr;
}

void ParamTextParser::Finish()
{
  // The put-back character is already counted as read by the stream, so the stream steps back by
  // one. Whoever reads the stream after the parser then finds that character, such as text after a
  // stray '}' at the top level.
  if (_back == NoChar) return;
  _back = NoChar;
  if (!_in.fail()) _in.SeekG(static_cast<unsigned>(_in.TellG() - 1));
}

int ParamTextParser::SkipBlanks() { return SkipBlanksFrom(Get()); }

int ParamTextParser::SkipBlanksFrom(int c)
{
  while (IsBlank(c)) c = Get();
  return c;
}

void ParamTextParser::SkipBlanksAndSemicolons()
{
  // Any number of semicolons may follow, also none: "};" and "}" both end a class.
  int c = Get();
  while (IsBlank(c) || c == ';') c = Get();
  Unget(c);
}

Evaluator *ParamTextParser::GetEvaluator() const { return _file ? _file->GetEvaluator() : nullptr; }

RString ParamTextParser::EvaluateText(const char *text) const
{
  return _file ? _file->EvaluateText(text) : RString();
}

// Reports "File %s, line %d: text" through report (ReportWarning or LogError).
static void ReportAtPosition(void (*report)(const char *, ...), const SourcePosition &position, const char *format,
                             va_list args)
{
  // Longer messages are cut to fit.
  char text[512];
  vsnprintf(text, sizeof text, format, args);
  report("File %s, line %d: %s", position.fileName.Data(), position.line, text);
}

void ParamTextParser::SourceWarning(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  ReportAtPosition(ReportWarning, _in.GetSourcePosition(), format, args);
  va_end(args);
}

void ParamTextParser::SourceError(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  ReportAtPosition(LogError, _in.GetSourcePosition(), format, args);
  va_end(args);
}

void ParamTextParser::ReadIdentifier(std::string &word)
{
  word.clear();
  // The word stays empty when the next character is no identifier character, and that character is
  // left unread. A leading digit is accepted.
  int c = SkipBlanks();
  while (IsIdentifierChar(c))
  {
    word += static_cast<char>(c);
    c = Get();
  }
  Unget(c);
}

bool ParamTextParser::ReadWord(std::string &word, bool *quoted, const char *terminators)
{
  word.clear();
  // Callers must test this flag after the call, since the cut-off text still gives true.
  _unterminated = false;
  int c = SkipBlanks();
  if (c == '"')
  {
    if (quoted) *quoted = true;
    for (;;)
    {
      int x = Get();
      if (x == EndOfInput)
      {
        // Text cut off inside quotes is not a value.
        _unterminated = true;
        SourceWarning("Config: End of file encountered inside a string after %s", word.c_str());
        return true;
      }
      if (x != '"')
      {
        // The line break is reported but stays part of the text.
        if (x == '\n' || x == '\r') SourceWarning("Config: End of line encountered after %s", word.c_str());
        word += static_cast<char>(x);
        continue;
      }
      // A second quote right behind the first is a literal one; with a blank between them the
      // first one closes the text.
      int y = Get();
      if (y == '"')
      {
        word += '"';
        continue;
      }
      y = SkipBlanksFrom(y);
      // For "a" \n "b" the backslash is found here, the 'n' and the opening quote are taken, and
      // the loop goes on inside the string with a line feed added. Without a backslash the text
      // has ended, and the blanks after it are already gone.
      if (y != '\\')
      {
        Unget(y);
        return true;
      }
      int n = Get();
      if (n != 'n') SourceWarning("Config: Unsupported escape sequence \\%c after %s", Shown(n), word.c_str());
      if (SkipBlanks() != '"') SourceWarning("Config: '\"' expected after %s", word.c_str());
      word += '\n';
    }
  }

  if (quoted) *quoted = false;
  for (;;)
  {
    // Tested before the line end below, so a caller that lists '\n' gets it back as the
    // terminator.
    if (IsTerminator(c, terminators))
    {
      Unget(c);
      break;
    }
    if (c == EndOfInput) break;
    if (c == '\n' || c == '\r')
    {
      // Only blanks, line directives and then a terminator may follow.
      int x = SkipBlanks();
      // The preprocessor may put a directive between a word and its separator. It is read through
      // a buffer of its own, so the word survives.
      while (x == '#')
      {
        if (!ParseLineDirective())
        {
          SourceWarning("Config: Wrong # directive");
          return false;
        }
        x = SkipBlanks();
      }
      if (IsTerminator(x, terminators)) Unget(x);
      else if (x != EndOfInput) SourceWarning("Config: '%c' after %s", Shown(x), word.c_str());
      break;
    }
    // Blanks inside an unquoted word are kept; only those at its end are cut off below.
    word += static_cast<char>(c);
    c = Get();
  }
  while (!word.empty() && IsBlank(static_cast<unsigned char>(word.back()))) word.pop_back();
  return !word.empty();
}

RString ParamTextParser::DirectiveFileName()
{
  // The name ends with its line or its closing quote; the line end stays
  // unread, so the position set applies from the next line on.
  std::string &name = _directiveWord;
  // Shares the buffer with the line number, which must be converted before this call.
  name.clear();
  int c = Get();
  while (c == ' ' || c == '\t') c = Get();
  bool quoted = c == '"';
  if (quoted) c = Get();
  while (c != EndOfInput && c != '\n' && c != '\r' && !(quoted && c == '"'))
  {
    name += static_cast<char>(c);
    c = Get();
  }
  // A closing quote is used up. Any other character, above all the line end, is put back.
  if (!quoted || c != '"') Unget(c);
  if (!quoted)
    while (!name.empty() && IsBlank(static_cast<unsigned char>(name.back()))) name.pop_back();
  return RString(name.c_str());
}

bool ParamTextParser::ParseLineDirective()
{
  ReadIdentifier(_directiveWord);
  if (_directiveWord != "line") return false;
  // The blank after the number is a terminator, so the file name is left for DirectiveFileName.
  ReadWord(_directiveWord, nullptr, " \n\r");
  if (_unterminated) return false;
  bool ok;
  int line = ScanInt(_directiveWord.c_str(), ok);
  if (!ok) return false;
  RString name = DirectiveFileName();
  // The number is outside input: kept where the stream can go on counting.
  const int maxLine = 1000000000;
  if (line < 0) line = 0;
  if (line > maxLine) line = maxLine;
  _in.SetSourcePosition(name, line - 1);
  return true;
}

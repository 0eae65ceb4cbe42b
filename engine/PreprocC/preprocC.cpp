// The preprocessor's main loop: tokens, directives, conditionals, includes.
#include "engine/PreprocC/preprocC.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include <cstring>

Preproc::Preproc(const PreprocOptions &options) : _limits(options.limits)
{
  if (options.defines)
    for (const PreprocDefine *d = options.defines; d->name; ++d) DefineMacro(d->name, d->value ? d->value : "");
}

Preproc::~Preproc() = default;

void Preproc::DefineMacro(const char *name, const char *body)
{
  _macros.Add(DefineSymb(RString(name), RString(body)));
}

bool Preproc::GetCurrentSource(RString &, int &) const { return false; }

bool Preproc::GetErrorSource(RString &path, int &line) const
{
  if (!_errorSourceKept) return false;
  path = _errorPath;
  line = _errorLine;
  return true;
}

void Preproc::KeepErrorSource()
{
  if (_errorSourceKept) return;
  _errorSourceKept = GetCurrentSource(_errorPath, _errorLine);
}

void Preproc::SetError(int code)
{
  if (_error != PPNoError) return;
  _error = code;
  // An error of a macro use is reported at the line of the use: the tokens
  // after it may already have been read.
  if (_expansionDepth > 0 && !_errorSourceKept && GetCurrentSource(_errorPath, _errorLine))
  {
    _errorLine = _expansionLine;
    _errorSourceKept = true;
  }
}

void Preproc::Emit(PreprocSink &sink, const char *text, int length)
{
  if (length <= 0 || _error != PPNoError) return;
  _outputBytes += length;
  // The limit is tested before writing: with a limit of 100 and 95 bytes counted, a text of 10
  // sets the error and none of it is written. Bytes for sinks other than the output count as well.
  if (_outputBytes > _limits.maxOutputBytes)
  {
    LogError("Preprocessor output larger than %d bytes", _limits.maxOutputBytes);
    SetError(PPOutputTooLarge);
    return;
  }
  if (_expansionDepth > 0)
  {
    _expansionBytes += length;
    if (_expansionBytes > _limits.maxExpansionBytes)
    {
      LogError("Macro expansion larger than %d bytes", _limits.maxExpansionBytes);
      SetError(PPExpansionTooLarge);
      return;
    }
  }
  sink.Write(text, length);
  if (sink.Is(_out)) _lastOut = text[length - 1];
}

void Preproc::Emit(PreprocSink &sink, const char *text) { Emit(sink, text, static_cast<int>(strlen(text))); }

void Preproc::EmitOut(const char *text)
{
  if (!_out) return;
  PreprocSink sink(*_out);
  Emit(sink, text);
}

void Preproc::EmitLineStart()
{
  // _lastOut starts as a newline, so nothing is added at the very start of the output.
  if (_lastOut != '\n') EmitOut("\n");
}

void Preproc::NextToken(PreprocReader &r)
{
  int c = r.GetChar();
  if (c < 0)
  {
    _token.Set(PTEndOfInput, "", 0);
    return;
  }
  if (IsAsciiAlpha(static_cast<unsigned char>(c)) || c == '_')
  {
    char word[PreprocMaxToken + 1];
    int n = 0;
    word[n++] = static_cast<char>(c);
    for (;;)
    {
      c = r.GetChar();
      // A word longer than PreprocMaxToken is cut there, and its rest is read as the next token.
      if (n < PreprocMaxToken && c >= 0 && (IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '_'))
        word[n++] = static_cast<char>(c);
      else
      {
        r.PushBack(c);
        break;
      }
    }
    _token.Set(PreprocWordKind(word, n), word, n);
    return;
  }
  if (c == '#' || c == '/')
  {
    int d = r.GetChar();
    if (c == '#' && d == '#') return _token.Set(PTPaste, "##", 2);
    if (c == '/' && d == '/') return _token.Set(PTLineComment, "//", 2);
    if (c == '/' && d == '*') return _token.Set(PTBlockComment, "/*", 2);
    r.PushBack(d);
    return _token.Set(c == '#' ? PTHash : PTOther, c == '#' ? "#" : "/", 1);
  }
  char ch = static_cast<char>(c);
  _token.Set(PreprocCharKind(c), &ch, 1);
  // The line count moves when the newline token is read, so from here on it names the line that
  // follows.
  if (c == '\n' && r.lineOwner) OnNewLine();
}

void Preproc::SkipBlanks(PreprocReader &r)
{
  for (;;)
  {
    int c = r.GetChar();
    if (c >= 0 && c <= 32 && c != '\n') continue;
    r.PushBack(c);
    return;
  }
}

void Preproc::SkipLineComment(PreprocReader &r)
{
  int c;
  do c = r.GetChar();
  while (c >= 0 && c != '\n');
  r.PushBack(c); // the newline is the next token
}

void Preproc::SkipBlockComment(PreprocReader &r, PreprocSink &newlines)
{
  // The star of the opening is not remembered, so a slash right after it does not close the
  // comment.
  int prev = 0;
  for (;;)
  {
    int c = r.GetChar();
    if (c < 0) return; // an unclosed comment runs to the end of input
    if (c == '\n')
    {
      if (r.lineOwner) OnNewLine();
      Emit(newlines, "\n", 1);
    }
    if (prev == '*' && c == '/') return;
    prev = c;
  }
}

bool Preproc::SkipComment(PreprocReader &r, PreprocSink &newlines)
{
  if (_token.kind == PTLineComment) SkipLineComment(r);
  else if (_token.kind == PTBlockComment) SkipBlockComment(r, newlines);
  else return false;
  NextToken(r);
  return true;
}

bool Preproc::IncludeFile(QOStream &out, const char *fileName)
{
  _out = &out;
  _error = PPNoError;
  _fileName = fileName;
  // The top file is tested at depth 0, so a limit of 32 allows 32 open files and refuses the 33rd.
  if (_includeDepth >= _limits.maxIncludeDepth)
  {
    LogError("Include nesting deeper than %d files: %s", _limits.maxIncludeDepth, fileName);
    SetError(PPIncludeTooDeep);
    KeepErrorSource();
    return false;
  }
  QIStream *in = OpenInclude(fileName);
  if (!in)
  {
    LogError("Cannot include file %s", fileName);
    SetError(PPCannotOpen);
    KeepErrorSource();
    return false;
  }
  OnNewLine();
  // Process treats this token like a newline, which lets a directive stand on the very first line.
  _token.Set(PTStartOfFile, "", 0);
  ++_includeDepth;
  bool ok;
  {
    PreprocReader reader(*in, this);
    ok = Process(reader) && _error == PPNoError;
  }
  --_includeDepth;
  // The place has to be kept before CloseInclude, which drops the file from the include stack.
  if (!ok) KeepErrorSource();
  CloseInclude(in);
  return ok;
}

namespace
{
// One open #ifdef / #ifndef of the file being processed.
struct Conditional
{
  bool outerActive; // the directive stands in an active branch
  bool condition;   // the name test held
  // Set by #else, so that a second one before the #endif is refused.
  bool inElse;
};
} // namespace

// Conditionals are kept on a heap stack (not by recursion), so that deep
// nesting in the input cannot exhaust the call stack.
bool Preproc::Process(PreprocReader &r)
{
  PreprocSink out(*_out);
  AutoArray<Conditional> conditionals;
  bool active = true;
  bool inString = false;
  while (_token.kind != PTEndOfInput)
  {
    if (_error != PPNoError) return false;
    int kind = _token.kind;
    if (kind == PTQuote)
    {
      // Quotes switch the state in skipped branches too. Between them comments, directives and
      // macro names are plain text, even across lines.
      inString = !inString;
      if (active) Emit(out, _token.text, _token.length);
      NextToken(r);
      continue;
    }
    if (inString)
    {
      // A skipped branch keeps its newlines, also inside a string.
      if (active || kind == PTNewLine) Emit(out, _token.text, _token.length);
      NextToken(r);
      continue;
    }
    switch (kind)
    {
    case PTStartOfFile:
    case PTNewLine:
    {
      for (; r.pendingNewlines > 0; --r.pendingNewlines) Emit(out, "\n", 1);
      SkipBlanks(r);
      NextToken(r);
      // The newline goes out in skipped branches too, and before a directive acts, so the output
      // keeps its lines and included text starts on a fresh one.
      if (kind == PTNewLine) Emit(out, "\n", 1);
      if (_token.kind != PTHash) break;

      NextToken(r); // the directive word follows "#" directly
      int word = _token.kind;
      SkipBlanks(r);
      switch (word)
      {
      case PTInclude:
      case PTDefine:
      case PTUndef:
        NextToken(r);
        if (!active) break;
        if (word == PTInclude ? !DirectiveInclude(r) : word == PTDefine ? !DirectiveDefine(r) : !DirectiveUndef(r))
          return false;
        break;
      case PTIfdef:
      case PTIfndef:
      {
        NextToken(r);
        if (_token.kind != PTIdentifier)
        {
          SetError(PPNameExpected);
          return false;
        }
        // #ifdef wants true and #ifndef false: an undefined name gives false == false under
        // #ifndef, so its branch is taken.
        bool condition = IsDefined(_token.text) == (word == PTIfdef);
        conditionals.Add(Conditional{active, condition, false});
        active = active && condition;
        NextToken(r);
        break;
      }
      case PTElse:
      case PTEndif:
        if (conditionals.IsEmpty())
        {
          SetError(PPElseOutside);
          return false;
        }
        if (word == PTElse)
        {
          Conditional &c = conditionals.Last();
          if (c.inElse)
          {
            SetError(PPUnclosedConditional);
            return false;
          }
          c.inElse = true;
          // Inside a skipped outer branch this stays false whatever the name test gave. With
          // outerActive true and condition false the #else branch runs.
          active = c.outerActive && !c.condition;
        }
        else
        {
          active = conditionals.Last().outerActive;
          conditionals.Delete(conditionals.Size() - 1);
        }
        NextToken(r);
        break;
      default:
        // An unknown word stops the run even in a skipped branch.
        SetError(PPUnknownDirective);
        return false;
      }
      break;
    }
    case PTBlockComment:
    case PTLineComment:
      SkipComment(r, out);
      break;
    case PTIdentifier:
      // Names in a skipped branch are not expanded. In an active one ExpandIdentifier has to move
      // _token on, since the loop does not.
      if (!active) NextToken(r);
      else if (!ExpandIdentifier(r, out)) return false;
      break;
    default:
      if (active) Emit(out, _token.text, _token.length);
      NextToken(r);
      break;
    }
  }
  // The loop tests for errors only at its top, so one set while handling the last token is caught
  // here.
  if (_error != PPNoError) return false;
  // A continuation on the last line still keeps its line.
  for (; r.pendingNewlines > 0; --r.pendingNewlines) Emit(out, "\n", 1);
  if (!conditionals.IsEmpty())
  {
    SetError(PPUnclosedConditional);
    return false;
  }
  return true;
}

bool Preproc::DirectiveInclude(PreprocReader &r)
{
  int closing;
  if (_token.kind == PTQuote) closing = '"';
  else if (_token.kind == PTLess) closing = '>';
  else
  {
    SetError(PPBadInclude);
    return false;
  }
  char name[PreprocMaxToken + 1];
  int n = 0;
  for (;;)
  {
    // The name is read character by character, not as tokens, so a double slash inside it is not
    // taken for a comment.
    int c = r.GetChar();
    if (c == closing) break;
    if (c < 0 || c == '\n')
    {
      LogError("Include file name not closed by %c", closing);
      SetError(PPBadInclude);
      return false;
    }
    // The last place of the buffer is left for the closing zero.
    if (n >= PreprocMaxToken)
    {
      name[n] = 0;
      LogError("Include file name longer than %d characters: %s...", PreprocMaxToken, name);
      SetError(PPIncludeNameTooLong);
      return false;
    }
    name[n++] = static_cast<char>(c);
  }
  name[n] = 0;
  // IncludeFile sets _fileName to the included name, so the includer's is put back afterwards.
  RString includer = _fileName;
  bool ok = IncludeFile(*_out, name);
  _fileName = includer;
  if (!ok) return false;
  // The included file ended with PTEndOfInput in _token; without a new token the includer's loop
  // would stop there too.
  NextToken(r);
  return true;
}

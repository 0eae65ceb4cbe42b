// Macro definitions and their expansion.
#include "engine/PreprocC/preprocC.h"
#include "essentials/appFrame.h"
#include <cstdio>
#include <cstring>
#include <memory>

// Entered with the macro's name in _token and left with the closing newline still in _token,
// unconsumed. "#define ADD(a, b) a+b" stores parameters 0 = a and 1 = b and the body "a+b".
bool Preproc::DirectiveDefine(PreprocReader &r)
{
  // The name may be any token but the end of its line.
  if (_token.kind == PTNewLine || _token.kind == PTEndOfInput)
  {
    LogError("#define without a macro name");
    SetError(PPNameExpected);
    return false;
  }
  // The name is copied now because the next read overwrites _token.
  DefineSymb macro{RString(_token.text), RString()};
  NextToken(r);
  // Only a parenthesis directly after the name opens a parameter list; in "#define F (x)" it
  // belongs to the body. An empty list still sets hasParams, so such a macro must be called with
  // parentheses.
  if (_token.kind == PTLeftParen)
  {
    macro.hasParams = true;
    SkipBlanks(r);
    NextToken(r);
    for (int i = 0; _token.kind == PTIdentifier; ++i)
    {
      macro.AddParam(i, RString(_token.text));
      SkipBlanks(r);
      NextToken(r);
      if (_token.kind == PTComma)
      {
        SkipBlanks(r);
        NextToken(r);
      }
    }
    if (_token.kind != PTRightParen)
    {
      SetError(PPBadParamList);
      return false;
    }
    SkipBlanks(r);
    NextToken(r);
  }
  // One space after the name separates it from the body; any other blank
  // begins the body.
  if (_token.kind == PTOther && _token.length == 1 && _token.text[0] == ' ')
  {
    SkipBlanks(r);
    NextToken(r);
  }
  std::string body;
  // Newlines kept from a block comment go to the run's output, not into the body.
  PreprocSink out(*_out);
  bool inString = false;
  while (_token.kind != PTNewLine && _token.kind != PTEndOfInput)
  {
    // Inside quotes, "//" is text of the body and must not be taken for a comment.
    if (_token.kind == PTQuote) inString = !inString;
    else if (!inString && SkipComment(r, out)) continue;
    body.append(_token.text, static_cast<size_t>(_token.length));
    NextToken(r);
  }
  macro.value = RString(body.c_str());
  _macros.Add(std::move(macro));
  return _error == PPNoError;
}

bool Preproc::DirectiveUndef(PreprocReader &r)
{
  if (_token.kind != PTIdentifier)
  {
    SetError(PPNameExpected);
    return false;
  }
  _macros.Remove(_token.text);
  NextToken(r);
  return true;
}

// Replaces the identifier in _token and, on success, leaves the token after the use in _token.
// Built-in names come first, then bound arguments, then macros, so an argument hides a macro of
// the same name.
bool Preproc::ExpandIdentifier(PreprocReader &r, PreprocSink &sink)
{
  if (strcmp(_token.text, "__FILE__") == 0)
  {
    Emit(sink, "\"");
    Emit(sink, _fileName);
    Emit(sink, "\"");
    NextToken(r);
    return _error == PPNoError;
  }
  if (strcmp(_token.text, "__LINE__") == 0)
  {
    // In a macro body the line is that of the outermost use, even when the
    // token after the use (a newline) was already read.
    RString path;
    int line = 0;
    GetCurrentSource(path, line);
    if (!r.lineOwner && _expansionDepth > 0) line = _expansionLine;
    char number[16];
    snprintf(number, sizeof number, "%d", line);
    Emit(sink, number);
    NextToken(r);
    return _error == PPNoError;
  }
  // The chain also holds the arguments of enclosing calls, innermost first. ReadArgument has
  // already expanded the values, so they are written as they stand.
  for (const MacTableList *args = _argChain; args; args = args->next)
    if (const MacroParam *bound = args->Find(_token.text))
    {
      Emit(sink, bound->value, bound->value.GetLength());
      NextToken(r);
      return _error == PPNoError;
    }
  DefineSymb *macro = _macros.Find(_token.text);
  // A macro met inside its own body is written as plain text, which ends the recursion: with
  // "#define X X+1", X gives "X+1".
  if (!macro || macro->inExpansion > 0)
  {
    Emit(sink, _token.text, _token.length);
    NextToken(r);
    return _error == PPNoError;
  }
  // With a limit of 2, a macro may use a second one in its body, but a third level fails.
  if (_expansionDepth >= _limits.maxExpansionDepth)
  {
    LogError("Macro %s nested deeper than %d expansions", _token.text, _limits.maxExpansionDepth);
    SetError(PPExpansionTooDeep);
    return false;
  }
  // The output limit counts from the outermost use.
  if (_expansionDepth++ == 0)
  {
    _expansionBytes = 0;
    RString path;
    GetCurrentSource(path, _expansionLine);
  }
  bool ok = ExpandMacro(r, sink, *macro);
  --_expansionDepth;
  return ok;
}

// The token after the name is read before the body is expanded, because ExpandBody saves and
// restores exactly that token for the caller.
bool Preproc::ExpandMacro(PreprocReader &r, PreprocSink &sink, DefineSymb &macro)
{
  NextToken(r);
  if (!macro.hasParams) return ExpandBody(macro, nullptr, sink);

  if (_token.kind != PTLeftParen)
  {
    SetError(PPTooFewArguments);
    return false;
  }
  NextToken(r);
  std::unique_ptr<MacTableList> args;
  int count = 0;
  // "F()" passes no arguments at all, so a macro with one parameter fails the count check below.
  if (_token.kind == PTRightParen) NextToken(r);
  else
  {
    args = std::make_unique<MacTableList>();
    for (bool more = true; more; ++count)
    {
      std::string text;
      more = ReadArgument(r, text);
      // ReadArgument answers false both after the last argument and on failure; only _error tells
      // them apart.
      if (_error != PPNoError) return false;
      const MacroParam *param = macro.FindParam(count);
      if (!param)
      {
        SetError(PPTooManyArguments);
        return false;
      }
      // The numbered entry holds the parameter's name as its value, so the first argument of
      // ADD(1,2) is bound as a = "1".
      args->Add(MacroParam(param->value, RString(text.c_str())));
    }
  }
  // The count is now the index after the last argument; a parameter found there was given no
  // argument.
  if (macro.FindParam(count))
  {
    SetError(PPTooFewArguments);
    return false;
  }
  return ExpandBody(macro, args.get(), sink);
}

// Collects one argument and answers true when a comma ended it, so another follows. Only a comma
// at depth 0 separates: F((1,2),3) gives "(1,2)" and "3". Macros in the argument are expanded
// here, before the called macro is marked as in expansion, so F(F(1)) expands both.
bool Preproc::ReadArgument(PreprocReader &r, std::string &text)
{
  PreprocSink sink(text);
  int depth = 0;
  bool inString = false;
  for (;;)
  {
    if (_error != PPNoError) return false;
    int kind = _token.kind;
    if (kind == PTEndOfInput)
    {
      SetError(PPEndInArguments);
      return false;
    }
    if (kind == PTQuote) inString = !inString;
    else if (!inString)
    {
      if (kind == PTLeftParen) ++depth;
      else if (kind == PTRightParen && --depth < 0)
      {
        NextToken(r);
        return false;
      }
      else if (kind == PTComma && depth == 0)
      {
        NextToken(r);
        return true;
      }
      else if (kind == PTIdentifier)
      {
        if (!ExpandIdentifier(r, sink)) return false;
        continue;
      }
      // Comments in a call are removed as anywhere else; a block comment
      // keeps its newlines.
      else if (SkipComment(r, sink)) continue;
    }
    Emit(sink, _token.text, _token.length);
    NextToken(r);
  }
}

// Expands the body into sink, with args at the head of the chain meanwhile. The caller owns args,
// so the table must be unlinked before returning, on failure too.
bool Preproc::ExpandBody(DefineSymb &macro, MacTableList *args, PreprocSink &sink)
{
  if (args)
  {
    args->next = _argChain;
    _argChain = args;
  }
  ++macro.inExpansion;
  // The body is read through the same _token, so the caller's next token is set aside and put back
  // at the end.
  PreprocToken saved = _token;
  QIStrStream bodyText(macro.value.Data(), macro.value.GetLength());
  PreprocReader body(bodyText, nullptr);
  NextToken(body);
  int prev = PTStartOfFile;
  bool inString = false;
  while (_token.kind != PTEndOfInput && _error == PPNoError)
  {
    int kind = _token.kind;
    if (kind == PTQuote)
    {
      inString = !inString;
      Emit(sink, _token.text, _token.length);
      NextToken(body);
    }
    else if (inString)
    {
      Emit(sink, _token.text, _token.length);
      NextToken(body);
    }
    else if (kind == PTIdentifier)
    {
      // Only an identifier directly after "#" is quoted: with x bound to ab, "#x" gives "ab" in
      // quotes.
      bool stringise = prev == PTHash;
      if (stringise) Emit(sink, "\"");
      // This call has already read the next body token, so this branch must not read another.
      if (!ExpandIdentifier(body, sink)) break;
      if (stringise) Emit(sink, "\"");
    }
    else
    {
      // "#" and "##" are not written: they only mark what follows.
      if (kind != PTHash && kind != PTPaste) Emit(sink, _token.text, _token.length);
      NextToken(body);
    }
    prev = kind;
  }
  _token = saved;
  --macro.inExpansion;
  if (args) _argChain = args->next;
  return _error == PPNoError;
}

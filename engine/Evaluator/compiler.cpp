// The compiler: script text to a flat list of instructions in postfix order,
// by recursive descent over the source cursor, with binary operators bound by
// precedence climbing over eleven levels.
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/gameInstruction.h"
#include "essentials/appFrame.h"
#include "essentials/Strings/charTests.h"

namespace
{
constexpr int OperandLevel = 11;

bool IsIdentifierStart(unsigned char c) { return IsAsciiAlpha(c) || c == '_'; }

// Binds the global namespace for one compile and restores the binding after.
class GlobalsBinding
{
  GameState &_state;
  Ref<GameDataNamespace> _previous;

public:
  GlobalsBinding(GameState &state, GameDataNamespace *ns, int line) : _state(state)
  {
    if (!ns)
    {
      if (state.IsDefaultNamespaceOn()) ns = &DefaultNamespace;
      else ReportFailureAt("Evaluator/expressCompiler", line, "Global namespace not passed");
    }
    _previous = state.SetGlobalVariables(ns);
  }
  ~GlobalsBinding() { _state.SetGlobalVariables(_previous); }
};

// Drops the statement boundaries at the end of a list and trims its storage.
void FinishList(GameInstructionList &list)
{
  while (!list.IsEmpty() && list.Last()->IsNewExpression()) list.Resize(list.Size() - 1);
  list.Compact();
}

// An assignment statement: an optional "local" before an underscore name,
// a name, blanks, and one '=' that is not "==".
bool IsAssignmentStatement(const char *text)
{
  const char *s = text;
  if (AsciiCompareNoCaseN(s, "local", 5) == 0 && IsAsciiSpace(static_cast<unsigned char>(s[5])))
  {
    const char *p = s + 5;
    while (IsAsciiSpace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '_') s = p;
  }
  while (IsAsciiAlnum(static_cast<unsigned char>(*s)) || *s == '_') ++s;
  while (IsAsciiSpace(static_cast<unsigned char>(*s))) ++s;
  return s[0] == '=' && s[1] != '=';
}
} // namespace

bool GameState::EnterCompileNesting(const SourceDocPos &pos)
{
  if (_compileNesting >= MaxCompileNesting)
  {
    SetErrorAt(pos, EvalCompileNesting);
    return false;
  }
  ++_compileNesting;
  return true;
}

void GameState::Compile(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list,
                        GameDataNamespace *globals)
{
  GlobalsBinding binding(*this, globals, 3086);
  SetError(EvalOK);
  list.Clear();
  if (pos.Current())
  {
    const GameOperatorGroup *entry = nullptr;
    CompileBinary(doc, pos, list, 0, entry);
    ShowError();
  }
  FinishList(list);
}

void GameState::CompileMultiple(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list, bool braced,
                                GameDataNamespace *globals)
{
  GlobalsBinding binding(*this, globals, 3128);
  SetError(EvalOK);
  list.Clear();
  const char end = braced ? '}' : 0;
  if (pos.Current() != end)
  {
    for (;;)
    {
      pos.SkipBlanks();
      if (braced && pos.Current() == '}') break;
      list.Add(Ref<GameInstruction>(new GameInstructionNewExpression(pos)));
      if (IsAssignmentStatement(pos.Text() + pos._pos))
      {
        if (!CompileStatement(doc, pos, list)) break;
      }
      else
      {
        const GameOperatorGroup *entry = nullptr;
        CompileBinary(doc, pos, list, 0, entry);
        if (GetLastError() != EvalOK) break;
      }
      pos.SkipBlanks();
      char c = pos.Current();
      if (braced && c == '}') break;
      if (!braced && c == 0) break;
      if (c != ';' && c != ',')
      {
        SetErrorAt(pos, EvalSemicolon);
        break;
      }
      pos.Advance(1);
      if (pos.Current() == end) break;
    }
  }
  if (braced && pos.Current() == '}') pos.Advance(1);
  // A block's error is shown where it reaches the evaluation's caller.
  if (!braced) ShowError();
  FinishList(list);
}

bool GameState::CompileStatement(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list)
{
  RString name = pos.ReadIdentifier();
  if (name.IsEmpty())
  {
    SetErrorAt(pos, EvalBadVar);
    return false;
  }
  bool local = false;
  pos.Advance(name.GetLength());
  pos.SkipBlanks();
  if (AsciiCompareNoCase(name, "local") == 0 && pos.Current() == '_')
  {
    name = pos.ReadIdentifier();
    pos.Advance(name.GetLength());
    pos.SkipBlanks();
    local = true;
  }
  if (pos.Current() != '=')
  {
    SetErrorAt(pos, EvalEqu);
    return false;
  }
  SourceDocPos equals = pos;
  pos.Advance(1);
  pos.SkipBlanks();
  name.Lower();
  SetError(EvalOK);
  const GameOperatorGroup *entry = nullptr;
  CompileBinary(doc, pos, list, 0, entry);
  if (GetLastError() != EvalOK) return false;
  list.Add(Ref<GameInstruction>(new GameInstructionAssignment(equals, name, local)));
  return true;
}

const GameOperatorGroup *GameState::ReadOperator(const SourceDocPos &pos) const
{
  unsigned char c = pos.Current();
  if (IsIdentifierStart(c))
  {
    RString name = pos.ReadIdentifier();
    name.Lower();
    return FindOperator(name);
  }
  char symbol[3];
  int n = pos.PeekSymbol(symbol, 2);
  if (n == 0) return nullptr;
  const GameOperatorGroup *entry = FindOperator(symbol);
  if (entry->IsEmpty() && n == 2)
  {
    symbol[1] = 0;
    entry = FindOperator(symbol);
  }
  return entry;
}

void GameState::CompileBinary(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list, int level,
                              const GameOperatorGroup *&entry)
{
  char c = pos.Current();
  if (c == ';' || c == 0) return;
  if (level >= OperandLevel)
  {
    CompileOperand(doc, pos, list);
    if (GetLastError() != EvalOK) return;
    pos.SkipBlanks();
    entry = ReadOperator(pos);
    return;
  }
  CompileBinary(doc, pos, list, level + 1, entry);
  while (GetLastError() == EvalOK && entry && entry->_priority == level)
  {
    SourceDocPos at = pos;
    pos.Advance(entry->_name.GetLength());
    c = pos.Current();
    if (c == ';' || c == 0)
    {
      SetErrorAt(pos, EvalNum);
      return;
    }
    const GameOperatorGroup *next = nullptr;
    CompileBinary(doc, pos, list, level + 1, next);
    if (GetLastError() != EvalOK) return;
    list.Add(Ref<GameInstruction>(new GameInstructionOperator(at, entry)));
    entry = next;
  }
}

void GameState::CompileOperand(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list)
{
  pos.SkipBlanks();
  const SourceDocPos start = pos;
  const unsigned char c = pos.Current();

  // A unary function takes exactly the next operand.
  const GameFunctionGroup *function = nullptr;
  if (IsAsciiAlpha(c))
  {
    RString name = pos.ReadIdentifier();
    name.Lower();
    GameDataNamespace *globals = GetGlobalVariables();
    if (!globals)
    {
      ReportAssertionFailed("Evaluator/expressCompiler", 2747, "globals");
      SetErrorAt(pos, EvalNamespace);
      return;
    }
    GameValue held;
    // A global variable hides a function of the same name.
    if (!globals->VarGet(name, held)) function = FindFunction(name);
  }
  else
  {
    char symbol[3];
    int n = pos.PeekSymbol(symbol, 2);
    if (n > 0)
    {
      function = FindFunction(symbol);
      if (function->IsEmpty() && n == 2)
      {
        symbol[1] = 0;
        function = FindFunction(symbol);
      }
    }
  }
  if (function && !function->IsEmpty())
  {
    if (!EnterCompileNesting(start)) return;
    pos.Advance(function->_name.GetLength());
    CompileOperand(doc, pos, list);
    --_compileNesting;
    if (GetLastError() != EvalOK) return;
    list.Add(Ref<GameInstruction>(new GameInstructionFunction(start, function)));
    return;
  }

  if (IsIdentifierStart(c))
  {
    RString name = pos.ReadIdentifier();
    pos.Advance(name.GetLength());
    name.Lower();
    list.Add(Ref<GameInstruction>(new GameInstructionVariable(start, name)));
    return;
  }
  switch (c)
  {
  case '"':
  case '\'':
  {
    RString text;
    if (pos.ReadString(text)) list.Add(Ref<GameInstruction>(new GameInstructionConst(start, GameValue(text))));
    else SetErrorAt(start, c == '"' ? EvalQuote : EvalSingleQuote);
    return;
  }
  case '(':
  {
    if (!EnterCompileNesting(start)) return;
    pos.Advance(1);
    const GameOperatorGroup *entry = nullptr;
    CompileBinary(doc, pos, list, 0, entry);
    --_compileNesting;
    if (GetLastError() != EvalOK) return;
    pos.SkipBlanks();
    if (pos.Current() == ')') pos.Advance(1);
    else SetErrorAt(pos, EvalCloseB);
    return;
  }
  case ')':
    SetErrorAt(pos, EvalUnexpectedCloseB);
    return;
  case '[':
  {
    if (!EnterCompileNesting(start)) return;
    pos.Advance(1);
    pos.SkipBlanks();
    int count = 0;
    if (pos.Current() == ']') pos.Advance(1);
    else
    {
      for (;;)
      {
        const GameOperatorGroup *entry = nullptr;
        CompileBinary(doc, pos, list, 0, entry);
        if (GetLastError() != EvalOK) break;
        pos.SkipBlanks();
        ++count;
        if (pos.Current() == ',')
        {
          pos.Advance(1);
          continue;
        }
        if (pos.Current() == ']')
        {
          pos.Advance(1);
          break;
        }
        SetErrorAt(pos, EvalCloseBrackets);
        break;
      }
    }
    --_compileNesting;
    if (GetLastError() == EvalOK) list.Add(Ref<GameInstruction>(new GameInstructionArray(start, count)));
    return;
  }
  case ']':
    SetErrorAt(pos, EvalOpenBrackets);
    return;
  case '{':
  {
    if (!EnterCompileNesting(start)) return;
    pos.Advance(1);
    Ref<GameDataCode> code = CompileCodeBlock(doc, pos, GetGlobalVariables());
    --_compileNesting;
    if (code) list.Add(Ref<GameInstruction>(new GameInstructionConst(start, GameValue(code.GetRef()))));
    return;
  }
  case '}':
    SetErrorAt(pos, EvalOpenBraces);
    return;
  default:
  {
    float value;
    if (pos.ReadNumber(value)) list.Add(Ref<GameInstruction>(new GameInstructionConst(start, GameValue(value))));
    else SetErrorAt(pos, EvalNum);
    return;
  }
  }
}

Ref<GameDataCode> GameState::CompileCodeBlock(const SourceDoc &doc, SourceDocPos &pos, GameDataNamespace *globals)
{
  const SourceDocPos blockStart = pos;
  RString text;
  if (!pos.ReadCodeBlock(text))
  {
    SetErrorAt(blockStart, EvalCloseBraces);
    return nullptr;
  }
  const SourceDocPos afterBlock = pos;
  Ref<GameDataCode> code(new GameDataCode(text));
  // The block compiles in a context of its own; its error then reaches the
  // enclosing compile with its own code and position.
  GameVarSpace scope(GetLocalVariables());
  BeginContext(&scope);
  SourceDocPos inner = blockStart;
  CompileMultiple(doc, inner, code->GetCode(), true, globals);
  bool failed = GetLastError() != EvalOK;
  EndContext();
  if (failed)
  {
    code->GetCode().Clear();
    pos = afterBlock;
    return nullptr;
  }
  code->SetCompiled(true);
  pos = inner;
  return code;
}

Ref<GameDataCode> GameState::CompileCode(const RString &text, GameDataNamespace *globals)
{
  Ref<GameDataCode> code(new GameDataCode(text));
  SourceDoc doc(RString(), text);
  SourceDocPos pos(doc);
  GameVarSpace scope(GetLocalVariables());
  BeginContext(&scope);
  CompileMultiple(doc, pos, code->GetCode(), false, globals);
  if (GetLastError() != EvalOK) code->GetCode().Clear();
  else code->SetCompiled(true);
  EndContext();
  return code;
}

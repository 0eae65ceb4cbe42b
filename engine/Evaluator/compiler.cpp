/*
 * Turns script text into postfix instruction lists, appending instructions as the cursor moves
 * through the source. The GameState methods at the end run a fresh Compiler inside WithinMemory.
 * Compile and CompileMultiple bind the global namespace, clear the error state and the list, and
 * hand over to CompileBinary, which descends through the operator levels to CompileOperand.
 * Operands lead back to CompileBinary for parentheses and array items, and to CompileMultiple for
 * code blocks. A step that fails records its error in the GameState and returns false or null, and
 * its callers then stop as well.
 */
#include "engine/Evaluator/compiler.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/withinMemory.h"
#include "essentials/appFrame.h"
#include "essentials/Strings/charTests.h"

namespace
{
// Binary operators are matched at levels 0 to 10; a CompileBinary call that reaches 11 reads an
// operand instead of descending further.
constexpr int OperandLevel = 11;

bool IsIdentifierStart(unsigned char c) { return IsAsciiAlpha(c) || c == '_'; }

// Binds the global namespace for one compile and restores the binding after.
class GlobalsBinding
{
  GameState &_state;
  // Held as a Ref, so the earlier namespace stays alive while another one is bound.
  Ref<GameDataNamespace> _previous;

public:
  GlobalsBinding(GameState &state, GameDataNamespace *ns, int line) : _state(state)
  {
    if (!ns)
    {
      if (state.IsDefaultNamespaceOn()) ns = &DefaultNamespace;
      else ReportFailureAt("Evaluator/expressCompiler", line, "Global namespace not passed");
    }
    // A null namespace is still bound when the report above returns; CompileOperand then stops
    // with EvalNamespace at the first operand that starts with a letter.
    _previous = state.SetGlobalVariables(ns);
  }
  ~GlobalsBinding() { _state.SetGlobalVariables(_previous); }
};

// Lists longer than this keep their spare storage (at most a third of it,
// by the growth rule): trimming would hold the old storage and the new at
// once, more than the spare costs.
constexpr int MaxTrimmedList = 65536;

// Drops the statement boundaries at the end of a list and trims its storage.
void FinishList(GameInstructionList &list)
{
  while (!list.IsEmpty() && list.Last()->IsNewExpression()) list.Resize(list.Size() - 1);
  if (list.Size() <= MaxTrimmedList) list.Compact();
}

// An assignment statement: an optional "local" before an underscore name,
// a name, blanks, and one '=' that is not "==".
bool IsAssignmentStatement(const char *text)
{
  // Only looks ahead; CompileStatement reads the same text again. For "local _x = 1" s moves on to
  // _x. For "local = 1" no underscore follows, so local is itself the assigned name.
  const char *s = text;
  if (AsciiCompareNoCaseN(s, "local", 5) == 0 && IsAsciiSpace(static_cast<unsigned char>(s[5])))
  {
    const char *p = s + 5;
    while (IsAsciiSpace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '_') s = p;
  }
  while (IsAsciiAlnum(static_cast<unsigned char>(*s)) || *s == '_') ++s;
  while (IsAsciiSpace(static_cast<unsigned char>(*s))) ++s;
  // "x = 1" passes, while "x == 1" is left to CompileBinary. A missing name passes too, as in "=
  // 1", and CompileStatement then reports EvalBadVar.
  return s[0] == '=' && s[1] != '=';
}
} // namespace

// One construct within another (a unary function's operand, parentheses, an
// array, a code block); refused with COMPILE_NESTING at the construct beyond
// MaxCompileNesting. The level is left when the guard goes.
class Compiler::Nesting
{
  Compiler &_compiler;
  // A refused guard has not raised the count, so its destructor must not lower it.
  const bool _entered;

public:
  // Refused once _nesting has reached MaxCompileNesting, so the count never passes that limit.
  // Code blocks compile on the same Compiler, so the count runs on into them.
  Nesting(Compiler &compiler, const SourceDocPos &at)
    : _compiler(compiler), _entered(compiler._nesting < MaxCompileNesting)
  {
    if (_entered) ++_compiler._nesting;
    else _compiler._state.SetErrorAt(at, EvalCompileNesting);
  }
  ~Nesting()
  {
    if (_entered) --_compiler._nesting;
  }
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;
  explicit operator bool() const { return _entered; }
};

bool Compiler::Compile(SourceDocPos &pos, GameInstructionList &list, GameDataNamespace *globals)
{
  GlobalsBinding binding(_state, globals, 3086);
  // Clears any earlier error, which ShowError below could otherwise show as this compile's own.
  _state.SetError(EvalOK);
  list.Clear();
  bool compiled = true;
  if (pos.Current())
  {
    const GameOperatorGroup *entry = nullptr;
    // Text left after the expression is not refused here; pos stays where reading stopped.
    compiled = CompileBinary(pos, list, 0, entry);
    _state.ShowError();
  }
  FinishList(list);
  return compiled;
}

bool Compiler::CompileMultiple(SourceDocPos &pos, GameInstructionList &list, bool braced,
                               GameDataNamespace *globals)
{
  GlobalsBinding binding(_state, globals, 3128);
  _state.SetError(EvalOK);
  list.Clear();
  const bool compiled = Statements(pos, list, braced);
  // Statements stops on the closing brace without consuming it, and CompileCodeBlock relies on pos
  // ending up past it.
  if (braced && pos.Current() == '}') pos.Advance(1);
  // A block's error is shown where it reaches the evaluation's caller.
  if (!braced) _state.ShowError();
  // With "a; " the blank after the semicolon starts another round in Statements, which adds a
  // boundary and nothing after it; that boundary is dropped here.
  FinishList(list);
  return compiled;
}

bool Compiler::Statements(SourceDocPos &pos, GameInstructionList &list, bool braced)
{
  const char end = braced ? '}' : 0;
  // Empty text or an empty block gets no instructions, not even a boundary.
  if (pos.Current() == end) return true;
  for (;;)
  {
    pos.SkipBlanks();
    if (braced && pos.Current() == '}') return true;
    // The boundary comes before its statement and carries the position where it starts: "a; b"
    // gives boundary, a, boundary, b.
    list.Add(Ref<GameInstruction>(new GameInstructionNewExpression(_shared.At(pos))));
    if (IsAssignmentStatement(pos.Text() + pos._pos))
    {
      if (!CompileStatement(pos, list)) return false;
    }
    else
    {
      const GameOperatorGroup *entry = nullptr;
      // Returns true at once on a semicolon, so an empty statement compiles to its boundary alone.
      if (!CompileBinary(pos, list, 0, entry)) return false;
    }
    pos.SkipBlanks();
    char c = pos.Current();
    if (braced && c == '}') return true;
    if (!braced && c == 0) return true;
    // A comma separates statements too. The end of the text within a braced list also fails here.
    if (c != ';' && c != ',')
    {
      _state.SetErrorAt(pos, EvalSemicolon);
      return false;
    }
    pos.Advance(1);
    if (pos.Current() == end) return true;
  }
}

bool Compiler::CompileStatement(SourceDocPos &pos, GameInstructionList &list)
{
  RString name = pos.ReadIdentifier();
  if (name.IsEmpty())
  {
    _state.SetErrorAt(pos, EvalBadVar);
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
    _state.SetErrorAt(pos, EvalEqu);
    return false;
  }
  // Kept because compiling the value moves pos; the assignment instruction is placed at its '='.
  SourceDocPos equals = pos;
  pos.Advance(1);
  pos.SkipBlanks();
  // Lowered before interning, so that Count and count assign to the same variable.
  name.Lower();
  // GameState::CompileStatement arrives here without the reset that CompileMultiple makes.
  _state.SetError(EvalOK);
  const GameOperatorGroup *entry = nullptr;
  int first = list.Size();
  if (!CompileBinary(pos, list, 0, entry)) return false;
  // True when the value is a single constant, as in "x = 5" or a code block; "x = 2 + 3" adds
  // three instructions and gives false. The size test comes first so that list[first] is read only
  // when it exists.
  bool ofConstant = list.Size() == first + 1 && dynamic_cast<const GameInstructionConst *>(list[first].GetRef());
  list.Add(Ref<GameInstruction>(new GameInstructionAssignment(_shared.At(equals), InternName(name), local, ofConstant)));
  return true;
}

// Leaves the cursor alone; CompileBinary steps over the operator once the level that matches its
// priority takes it.
const GameOperatorGroup *Compiler::ReadOperator(const SourceDocPos &pos) const
{
  unsigned char c = pos.Current();
  if (IsIdentifierStart(c)) return _state.FindOperator(InternIdentifier(pos.Text() + pos._pos, pos.IdentifierLength())->Key());
  char symbol[3];
  int n = pos.PeekSymbol(symbol, 2);
  if (n == 0) return nullptr;
  // Two characters are tried before one, so the longer symbol wins. In "a*-b" the lookup starts
  // with "*-"; if no operator has that name, "*" is tried and the minus is left to the right
  // operand.
  const GameOperatorGroup *entry = _state.FindOperator(symbol);
  if (entry->IsEmpty() && n == 2)
  {
    symbol[1] = 0;
    entry = _state.FindOperator(symbol);
  }
  return entry;
}

bool Compiler::CompileBinary(SourceDocPos &pos, GameInstructionList &list, int level,
                             const GameOperatorGroup *&entry)
{
  char c = pos.Current();
  // Nothing is added and entry keeps the caller's value.
  if (c == ';' || c == 0) return true;
  if (level >= OperandLevel)
  {
    if (!CompileOperand(pos, list)) return false;
    pos.SkipBlanks();
    // The operator after an operand is read at this deepest level; the levels above compare its
    // priority as the calls return, and pass it on when it is not theirs.
    entry = ReadOperator(pos);
    return true;
  }
  if (!CompileBinary(pos, list, level + 1, entry)) return false;
  // The right operand is compiled one level up, so equal priorities group from the left: "8 - 3 -
  // 2" becomes 8 3 - 2 -. With * at a higher level than +, "1 + 2 * 3" becomes 1 2 3 * +, because
  // the inner call takes the * before the + is added.
  while (entry && entry->_priority == level)
  {
    SourceDocPos at = pos;
    pos.Advance(entry->_name.GetLength());
    c = pos.Current();
    // Without this test the call below would return true with nothing compiled, and the operator
    // would lack its right operand.
    if (c == ';' || c == 0)
    {
      _state.SetErrorAt(pos, EvalNum);
      return false;
    }
    const GameOperatorGroup *next = nullptr;
    if (!CompileBinary(pos, list, level + 1, next)) return false;
    list.Add(Ref<GameInstruction>(new GameInstructionOperator(_shared.At(at), entry)));
    entry = next;
  }
  return true;
}

bool Compiler::CompileOperand(SourceDocPos &pos, GameInstructionList &list)
{
  pos.SkipBlanks();
  const SourceDocPos start = pos;
  const unsigned char c = pos.Current();

  // An identifier is interned once for all of its lookups below.
  Ref<VarName> name;
  if (IsIdentifierStart(c)) name = InternIdentifier(pos.Text() + pos._pos, pos.IdentifierLength());

  // A unary function takes exactly the next operand.
  const GameFunctionGroup *function = nullptr;
  if (IsAsciiAlpha(c))
  {
    const NameKey key = name->Key();
    GameDataNamespace *globals = _state.GetGlobalVariables();
    if (!globals)
    {
      ReportAssertionFailed("Evaluator/expressCompiler", 2747, "globals");
      _state.SetErrorAt(pos, EvalNamespace);
      return false;
    }
    // Only presence matters, and only at compile time: an assignment earlier in the same text has
    // not run yet, so it does not hide a function.
    GameValue held;
    // A global variable hides a function of the same name.
    if (!globals->VarGet(key, held)) function = _state.FindFunction(key);
  }
  else
  {
    char symbol[3];
    int n = pos.PeekSymbol(symbol, 2);
    if (n > 0)
    {
      // The longer symbol is tried first, as in ReadOperator. For "--5", if no function is named
      // "--", the first minus is taken and the recursive call reads the second.
      function = _state.FindFunction(symbol);
      if (function->IsEmpty() && n == 2)
      {
        symbol[1] = 0;
        function = _state.FindFunction(symbol);
      }
    }
  }
  if (function && !function->IsEmpty())
  {
    Nesting nested(*this, start);
    if (!nested) return false;
    pos.Advance(function->_name.GetLength());
    // Calling CompileOperand, not CompileBinary, makes unary functions bind tighter than binary
    // operators: "-a + b" negates a before adding b.
    if (!CompileOperand(pos, list)) return false;
    list.Add(Ref<GameInstruction>(new GameInstructionFunction(_shared.At(start), function)));
    return true;
  }

  if (IsIdentifierStart(c))
  {
    // The length is needed before the next line moves name away.
    pos.Advance(name->Length());
    list.Add(Ref<GameInstruction>(new GameInstructionVariable(_shared.At(start), std::move(name))));
    return true;
  }
  switch (c)
  {
  case '"':
  case '\'':
  {
    RString text;
    if (!pos.ReadString(text))
    {
      _state.SetErrorAt(start, c == '"' ? EvalQuote : EvalSingleQuote);
      return false;
    }
    list.Add(Ref<GameInstruction>(new GameInstructionConst(_shared.At(start), _shared.String(text))));
    return true;
  }
  case '(':
  {
    Nesting nested(*this, start);
    if (!nested) return false;
    pos.Advance(1);
    // Parentheses add no instruction of their own; starting again at level 0 is enough to order
    // the result: "(1 + 2) * 3" gives 1 2 + 3 *.
    const GameOperatorGroup *entry = nullptr;
    if (!CompileBinary(pos, list, 0, entry)) return false;
    pos.SkipBlanks();
    if (pos.Current() != ')')
    {
      _state.SetErrorAt(pos, EvalCloseB);
      return false;
    }
    pos.Advance(1);
    return true;
  }
  case ')':
    _state.SetErrorAt(pos, EvalUnexpectedCloseB);
    return false;
  case '[':
  {
    Nesting nested(*this, start);
    if (!nested) return false;
    pos.Advance(1);
    pos.SkipBlanks();
    // The items' instructions come first and the array instruction then gets their number: "[1, 2
    // + 3]" gives 1 2 3 + and an array of 2.
    int count = 0;
    if (pos.Current() == ']') pos.Advance(1);
    else
    {
      for (;;)
      {
        const GameOperatorGroup *entry = nullptr;
        // An item must follow each comma: for "[1,]" CompileOperand meets the bracket and fails
        // with EvalOpenBrackets.
        if (!CompileBinary(pos, list, 0, entry)) return false;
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
        _state.SetErrorAt(pos, EvalCloseBrackets);
        return false;
      }
    }
    list.Add(Ref<GameInstruction>(new GameInstructionArray(_shared.At(start), count)));
    return true;
  }
  case ']':
    _state.SetErrorAt(pos, EvalOpenBrackets);
    return false;
  case '{':
  {
    Nesting nested(*this, start);
    if (!nested) return false;
    pos.Advance(1);
    // A failed block has left its error in the current context.
    Ref<GameDataCode> code = CompileCodeBlock(pos, _state.GetGlobalVariables());
    if (!code) return false;
    // The block is one constant in this list; its own instructions stay in the code object.
    list.Add(Ref<GameInstruction>(new GameInstructionConst(_shared.At(start), GameValue(code.GetRef()))));
    return true;
  }
  case '}':
    _state.SetErrorAt(pos, EvalOpenBraces);
    return false;
  default:
  {
    float value;
    if (!pos.ReadNumber(value))
    {
      _state.SetErrorAt(pos, EvalNum);
      return false;
    }
    list.Add(Ref<GameInstruction>(new GameInstructionConst(_shared.At(start), _shared.Number(value))));
    return true;
  }
  }
}

Ref<GameDataCode> Compiler::CompileCodeBlock(SourceDocPos &pos, GameDataNamespace *globals)
{
  // The scan below moves pos, so this copy serves as the lookup key and as the start of the
  // compile.
  const SourceDocPos blockStart = pos;
  // A block within the last one scanned was recorded by that scan; any other
  // is scanned with the blocks within it.
  const CodeBlockMap::Block *block = _blocks.Find(pos._content, pos._pos);
  const bool scanned = !block;
  if (scanned)
  {
    if (!pos.ScanCodeBlock(_blocks, MaxCompileNesting))
    {
      _state.SetErrorAt(blockStart, EvalCloseBraces);
      return nullptr;
    }
    block = _blocks.Find(blockStart._content, blockStart._pos);
  }
  // Copied now because Clear below drops the block's record, while a failed block still needs the
  // position after its brace.
  SourceDocPos afterBlock = blockStart;
  afterBlock._pos = block->after;
  afterBlock._sourceLine = block->lineAfter;
  afterBlock._sourceFile = block->fileAfter;
  Ref<GameDataCode> code(
    new GameDataCode(SourceText(_blocks.Text(), block->textBegin, block->textEnd - block->textBegin)));
  // The block compiles in a context of its own; its error then reaches the
  // enclosing compile with its own code and position.
  GameVarSpace scope(_state.GetLocalVariables());
  _state.BeginContext(&scope);
  SourceDocPos inner = blockStart;
  const bool compiled = CompileMultiple(inner, code->GetCode(), true, globals);
  _state.EndContext();
  // Only the block that made the scan clears the map, once the blocks within it have used their
  // records.
  if (scanned) _blocks.Clear();
  if (!compiled)
  {
    code->GetCode().Clear();
    pos = afterBlock;
    return nullptr;
  }
  code->SetCompiled(true);
  pos = inner;
  return code;
}

Ref<GameDataCode> Compiler::CompileCode(GameState &state, const RString &text, GameDataNamespace *globals)
{
  Ref<GameDataCode> code(new GameDataCode(text));
  SourceDoc doc(RString(), text);
  SourceDocPos pos(doc);
  GameVarSpace scope(state.GetLocalVariables());
  state.BeginContext(&scope);
  // Not braced, so CompileMultiple shows an error before this context ends.
  if (Compiler(state).CompileMultiple(pos, code->GetCode(), false, globals)) code->SetCompiled(true);
  else code->GetCode().Clear();
  state.EndContext();
  return code;
}

// The engine's entry points. The cursor reads the document it is given.
// When memory runs out, the compile ends with the error at the cursor and
// nothing compiled; the compiles that show their errors show it.

void GameState::Compile(const SourceDoc &, SourceDocPos &pos, GameInstructionList &list, GameDataNamespace *globals)
{
  // After an ordinary error the list keeps what was compiled before it, so callers must go by the
  // error state.
  if (!WithinMemory(nullptr, &pos, true, [&] { Compiler(*this).Compile(pos, list, globals); })) list.Clear();
}

void GameState::CompileMultiple(const SourceDoc &, SourceDocPos &pos, GameInstructionList &list, bool braced,
                                GameDataNamespace *globals)
{
  if (!WithinMemory(nullptr, &pos, !braced, [&] { Compiler(*this).CompileMultiple(pos, list, braced, globals); }))
    list.Clear();
}

bool GameState::CompileStatement(const SourceDoc &, SourceDocPos &pos, GameInstructionList &list)
{
  bool compiled = false;
  WithinMemory(nullptr, &pos, false, [&] { compiled = Compiler(*this).CompileStatement(pos, list); });
  return compiled;
}

void GameState::CompileBinary(const SourceDoc &, SourceDocPos &pos, GameInstructionList &list, int level,
                              const GameOperatorGroup *&entry)
{
  // Neither clears an earlier error nor binds a namespace; the caller must have done both.
  WithinMemory(nullptr, &pos, false, [&] { Compiler(*this).CompileBinary(pos, list, level, entry); });
}

void GameState::CompileOperand(const SourceDoc &, SourceDocPos &pos, GameInstructionList &list)
{
  WithinMemory(nullptr, &pos, false, [&] { Compiler(*this).CompileOperand(pos, list); });
}

Ref<GameDataCode> GameState::CompileCodeBlock(const SourceDoc &, SourceDocPos &pos, GameDataNamespace *globals)
{
  Ref<GameDataCode> code;
  WithinMemory(nullptr, &pos, false, [&] { code = Compiler(*this).CompileCodeBlock(pos, globals); });
  return code;
}

Ref<GameDataCode> GameState::CompileCode(const RString &text, GameDataNamespace *globals)
{
  EvaluationMemory memory(*this);
  const SourceDoc doc(RString(), text);
  const SourceDocPos start(doc);
  Ref<GameDataCode> code;
  // Null is left only when memory runs out; a text with errors still returns its code object.
  WithinMemory(nullptr, &start, true, [&] { code = Compiler::CompileCode(*this, text, globals); });
  return code;
}

#pragma once
#include "engine/Evaluator/codeBlockMap.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/sharedPieces.h"
#include "engine/Evaluator/sourceDoc.h"
#include <cstdint>
#include <unordered_map>

class GameState;
class GameDataNamespace;
class GameOperatorGroup;

// The compiler: script text to a flat list of instructions in postfix order,
// by recursive descent over the source cursor, with binary operators bound by
// precedence climbing over eleven levels. It uses the engine's tables, its
// global namespace binding and the error state of its current context. Each
// step answers whether it compiled without error; the first error stops it.
// One compiler serves one compile with its code blocks, and counts how deep
// its constructs nest.
class Compiler
{
public:
  explicit Compiler(GameState &state) : _state(state) {}
  Compiler(const Compiler &) = delete;
  Compiler &operator=(const Compiler &) = delete;

  // One expression.
  bool Compile(SourceDocPos &pos, GameInstructionList &list, GameDataNamespace *globals);
  // Statements separated by semicolons; braced: they end at a closing brace,
  // which is consumed.
  bool CompileMultiple(SourceDocPos &pos, GameInstructionList &list, bool braced, GameDataNamespace *globals);
  // One assignment statement.
  bool CompileStatement(SourceDocPos &pos, GameInstructionList &list);
  // One expression at a precedence level; entry is left at the operator
  // found after it, for the lower levels.
  bool CompileBinary(SourceDocPos &pos, GameInstructionList &list, int level, const GameOperatorGroup *&entry);
  bool CompileOperand(SourceDocPos &pos, GameInstructionList &list);
  // A code constant: with pos just after an opening brace, compiles the block
  // and moves pos past its closing brace. Null when the block failed.
  Ref<GameDataCode> CompileCodeBlock(SourceDocPos &pos, GameDataNamespace *globals);
  // A whole text compiled as statements; the code is not compiled
  // (IsCompiled false, no instructions) when it failed.
  static Ref<GameDataCode> CompileCode(GameState &state, const RString &text, GameDataNamespace *globals);

private:
  class Nesting;

  GameState &_state;
  int _nesting = 0; // constructs being compiled within one another
  CodeBlockMap _blocks; // of the outermost code block being compiled
  SharedPieces _shared;
  // The groups of the symbols of one or two characters read so far, so that
  // a compile looks each up in the tables once.
  template <class Group>
  using SymbolTable = std::unordered_map<uint16_t, const Group *, std::hash<uint16_t>, std::equal_to<uint16_t>,
                                         BudgetedAllocator<std::pair<const uint16_t, const Group *>>>;
  SymbolTable<GameFunctionGroup> _symbolFunctions;
  mutable SymbolTable<GameOperatorGroup> _symbolOperators;

  bool Statements(SourceDocPos &pos, GameInstructionList &list, bool braced);
  // Appends an instruction with the position of its text.
  void Emit(GameInstructionList &list, InstructionKind kind, unsigned flags, uint32_t operand,
            const SourceDocPos &pos);
  const GameOperatorGroup *ReadOperator(const SourceDocPos &pos) const;
  const GameFunctionGroup *SymbolFunction(const char *symbol);
  const GameOperatorGroup *SymbolOperator(const char *symbol) const;
};

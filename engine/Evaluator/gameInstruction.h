#pragma once
#include "engine/Evaluator/gameFunctions.h"
#include "engine/Evaluator/instructionPosition.h"
#include "engine/Evaluator/varName.h"
#include "essentials/Containers/refCount.h"

class GameState;
class VMContext;

// A breakpoint offered to compiled code: a file, a 0-based line, an id.
struct Breakpoint
{
  RString _file;
  int _line = 0;
  int _id = 0;
  bool _enabled = true;
};

// One step of compiled code. Instructions work on the machine's value stack
// above the base of the frame that gave them, in postfix order. Each is a
// block of the heap charged to the memory budget in force, as every counted
// object is; a freed one is recycled for the next instruction of its size
// (a few hundred of each size at most, see RecycledBlocks), the rest goes
// back to the heap.
class GameInstruction : public RefCountPlain
{
  // First, to fill the space the count leaves: an instruction is small, as
  // compiled code holds one for every few characters of its text.
  int _stackChange;

public:
  InstructionPosition _position;
  int _breakpointId = 0;
  bool _breakpointEnabled = false;

  // stackChange: how the instruction changes the value-stack size; a
  // statement boundary works its change out from the stack.
  GameInstruction(const InstructionPosition &position, int stackChange, bool newExpression = false)
    : _stackChange(stackChange), _position(position), _newExpression(newExpression)
  {
  }

  static void *operator new(size_t size);
  static void operator delete(void *mem, size_t size);

  // Runs the instruction; true means it failed and the run ends.
  virtual bool Execute(GameState &state, VMContext &vm) = 0;
  // How the value-stack size changes when the instruction runs (asked on
  // every instruction the machine runs, so not a virtual call).
  int GetStackChange(const VMContext &vm) const
  {
    return _newExpression ? StatementEndStackChange(vm) : _stackChange;
  }
  // A statement boundary (read on every instruction the machine runs).
  bool IsNewExpression() const { return _newExpression; }
  virtual RString GetDebugName() const = 0;
  // Single stepping of kind 2 stops at every instruction.
  virtual bool IsStepPoint(int stepKind) const { return stepKind == 2; }
  // Takes the breakpoint when the instruction's file and line match.
  virtual bool SetBreakpoint(const Breakpoint &bp);

  bool RemoveBreakpoint(int id);
  bool EnableBreakpoint(int id, bool enable);

private:
  static int StatementEndStackChange(const VMContext &vm);

  bool _newExpression;
};

using GameInstructionList = AutoArray<Ref<GameInstruction>>;

// Pushes a value (shared, not copied).
class GameInstructionConst : public GameInstruction
{
public:
  GameValue _value;
  GameInstructionConst(const InstructionPosition &position, const GameValue &value)
    : GameInstruction(position, 1), _value(value) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
  bool SetBreakpoint(const Breakpoint &) override { return false; }
};

// Pushes a variable's value, or a nular's result when no global variable
// of that name exists.
class GameInstructionVariable : public GameInstruction
{
public:
  Ref<VarName> _name; // lower case
  GameInstructionVariable(const InstructionPosition &position, Ref<VarName> name)
    : GameInstruction(position, 1), _name(std::move(name)) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
};

// Applies a binary operator, choosing the overload by the operand types.
class GameInstructionOperator : public GameInstruction
{
public:
  const GameOperatorGroup *_tableEntry;
  GameInstructionOperator(const InstructionPosition &position, const GameOperatorGroup *entry)
    : GameInstruction(position, -1), _tableEntry(entry) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
};

// Applies a unary function, choosing the overload by the operand's type.
class GameInstructionFunction : public GameInstruction
{
public:
  const GameFunctionGroup *_tableEntry;
  GameInstructionFunction(const InstructionPosition &position, const GameFunctionGroup *entry)
    : GameInstruction(position, 0), _tableEntry(entry) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
};

// Folds the top _count values into one array.
class GameInstructionArray : public GameInstruction
{
public:
  int _count;
  GameInstructionArray(const InstructionPosition &position, int count)
    : GameInstruction(position, 1 - count), _count(count) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
  bool SetBreakpoint(const Breakpoint &) override { return false; }
};

// Stores the one value of the statement in a variable.
class GameInstructionAssignment : public GameInstruction
{
public:
  Ref<VarName> _name; // lower case
  bool _local;
  bool _ofConstant; // the value assigned is the constant just before
  GameInstructionAssignment(const InstructionPosition &position, Ref<VarName> name, bool local,
                            bool ofConstant = false)
    : GameInstruction(position, -1), _name(std::move(name)), _local(local), _ofConstant(ofConstant) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override;
};

// A statement boundary: drops the previous statement's value.
class GameInstructionNewExpression : public GameInstruction
{
public:
  explicit GameInstructionNewExpression(const InstructionPosition &position) : GameInstruction(position, 0, true) {}
  bool Execute(GameState &state, VMContext &vm) override;
  RString GetDebugName() const override { return "new command"; }
  bool IsStepPoint(int) const override { return true; }
};

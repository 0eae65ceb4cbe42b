#pragma once
#include "engine/Evaluator/gameValue.h"
#include "engine/Evaluator/instructionPosition.h"
#include "engine/Evaluator/varName.h"
#include "essentials/Containers/podBlock.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class GameFunctionGroup;
class GameOperatorGroup;
class CompiledCode;
struct NumberForm;

// A breakpoint offered to compiled code: a file, a 0-based line, an id.
struct Breakpoint
{
  RString _file;
  int _line = 0;
  int _id = 0;
  bool _enabled = true;
};

// The kinds of instruction. Each works on the machine's value stack above
// the base of the frame that runs it, in postfix order:
// - Const pushes a constant of the pool (shared, not copied): +1;
// - Variable pushes a variable's value (of an interned name), or a nular's result when no global
//   variable of that name exists: +1;
// - Operator applies a binary operator, choosing the overload by the
//   operand types: -1;
// - Function applies a unary function, choosing the overload by the
//   operand's type: 0;
// - Array folds the top count values into one array: 1 - count;
// - Assignment stores the one value of the statement in a variable: -1;
// - NewExpression, a statement boundary, drops the previous statement's
//   value: minus the values above the frame's stack base.
enum class InstructionKind : uint8_t
{
  Const,
  Variable,
  Operator,
  Function,
  Array,
  Assignment,
  NewExpression,
};

// Flags of an assignment.
constexpr unsigned AssignLocal = 1;      // "local" was written before the name
constexpr unsigned AssignOfConstant = 2; // the value assigned is the constant just before

// One instruction: kind, flags and operand packed in one word (the operand
// indexes the pool of its kind, or is the item count of an array), and the
// offset of its text. An operand too large for its 24 bits is kept aside.
struct InstructionWord
{
  uint32_t bits;
  uint32_t offset;

  static constexpr uint32_t OperandLimit = 0xFFFFFF; // marks an operand kept aside
  InstructionKind Kind() const { return static_cast<InstructionKind>(bits & 0xF); }
  unsigned Flags() const { return (bits >> 4) & 0xF; }
};

// What the unwatched run loop asks of an instruction and the ones after it,
// in bits of one byte an instruction (CompiledCode::Shapes).
enum InstructionShape : uint8_t
{
  ShapeConstNumberOperand = 1, // a constant number that the operator after it takes (IsConstNumberOperand)
};

// How the unwatched run loop takes an instruction (CompiledCode::Steps): as
// its kind says, or in one of the ways that the instructions after it open
// (each just before its kind, so that one test finds a constant).
enum class UnwatchedStep : uint8_t
{
  ConstOperand, // a constant that ShapeConstNumberOperand marks
  Const,
  VariableOperand, // a variable that such a constant follows
  VariableUpdate,  // a variable, a variable or constant, an operator and a non-local assignment
  Variable,
  Operator,
  Function,
  Array,
  Assignment,
  NewExpression,
};

// Where a shared constant or name was last put in a pool, so that a block
// that uses it again refers to the same entry.
struct PoolSlot
{
  const CompiledCode *code = nullptr;
  int index = -1;
};

// An instruction of compiled code: the code and the index in it. The code
// outlives the reference while a frame or a list holds it. Reads like the
// pointer it stands for (null, ->, a test for null).
struct InstructionRef
{
  const CompiledCode *code = nullptr;
  int index = 0;

  InstructionRef() = default;
  InstructionRef(std::nullptr_t) {}
  InstructionRef(const CompiledCode *c, int i) : code(c), index(i) {}

  explicit operator bool() const { return code != nullptr; }
  const InstructionRef *operator->() const { return this; }
  bool operator==(const InstructionRef &other) const = default;

  InstructionKind Kind() const;
  bool IsNewExpression() const { return Kind() == InstructionKind::NewExpression; }
  InstructionPosition Position() const;
  // "const 1", "var x", "operator +", "function -", "array (2 items)",
  // "x = ...", "new command".
  RString GetDebugName() const;
  // Single stepping of kind 2 stops at every instruction, of every other
  // kind at statement boundaries only.
  bool IsStepPoint(int stepKind) const { return stepKind == 2 || IsNewExpression(); }
};

// The compiled instructions of one code block or text, in one contiguous
// block of words, with the pools their operands index, their positions
// (line runs and text origins aside of the words) and the breakpoints set
// on them. Code values and frames share it by reference count; what it
// holds counts against the memory budget in force.
class CompiledCode : public RefCountPlain
{
public:
  CompiledCode() = default;
  CompiledCode(const CompiledCode &) = default;
  CompiledCode &operator=(const CompiledCode &) = delete;

  int Size() const { return _words.Size(); }
  const InstructionWord &Word(int i) const { return _words[i]; }
  InstructionKind Kind(int i) const { return _words[i].Kind(); }
  unsigned Flags(int i) const { return _words[i].Flags(); }
  // The operand and what it names, always inline: the run loop's every
  // instruction reads them, and a call apiece would cost as much as the read.
  [[gnu::always_inline]] uint32_t Operand(int i) const
  {
    const uint32_t operand = _words[i].bits >> 8;
    return operand == InstructionWord::OperandLimit ? WideOperand(i) : operand;
  }
  [[gnu::always_inline]] const GameValue &Constant(int i) const { return _constants[static_cast<int>(Operand(i))]; }
  [[gnu::always_inline]] const VarName &Name(int i) const { return *_names[static_cast<int>(Operand(i))]; }
  [[gnu::always_inline]] const GameOperatorGroup *Operator(int i) const
  {
    return _operators[static_cast<int>(Operand(i))];
  }
  [[gnu::always_inline]] const GameFunctionGroup *Function(int i) const
  {
    return _functions[static_cast<int>(Operand(i))];
  }
  InstructionPosition Position(int i) const;
  RString DebugName(int i) const;
  // The InstructionShape bits of each instruction, one past the last
  // instruction too (0): worked out the first time they are asked for and
  // kept while the instructions stay as they are (std::bad_alloc when
  // there is no memory for them).
  [[gnu::always_inline]] const uint8_t *Shapes() const
  {
    const uint8_t *shapes = _shapes.Get(Size());
    return shapes ? shapes : BuildShapes();
  }
  // The UnwatchedStep of each instruction, kept beside the shapes (made and
  // dropped with them); null when there is no memory for them.
  [[gnu::always_inline]] const UnwatchedStep *Steps() const
  {
    const uint8_t *shapes = _shapes.Get(Size());
    if (!shapes) [[unlikely]]
      shapes = TryBuildShapes();
    return shapes ? reinterpret_cast<const UnwatchedStep *>(shapes + Size() + 1) : nullptr;
  }
  // The number engine's form of the code (numberForm.h), kept beside the
  // steps once they are made and dropped with them: null until one is kept.
  // Keeping publishes the form to the other threads; the one kept first
  // stays (a later one is dropped) and is returned.
  [[gnu::always_inline]] const NumberForm *KeptNumberForm() const
  {
    const auto *table = _shapes.TableOf(Size());
    return table ? table->form.load(std::memory_order_acquire) : nullptr;
  }
  const NumberForm *KeepNumberForm(const NumberForm *form) const;

  // Building: each instruction is appended with the position of its text;
  // origin is the compile's shared origin of positions (made or replaced
  // when it does not name pos's text and file).
  void Append(InstructionKind kind, unsigned flags, uint32_t operand, const SourceDocPos &pos,
              Ref<SourceOrigin> &origin);
  // Pool entries; a slot given remembers the entry for the next use.
  uint32_t PoolConstant(const GameValue &value, PoolSlot *slot = nullptr);
  uint32_t PoolName(const Ref<VarName> &name, PoolSlot *slot = nullptr);
  uint32_t PoolOperator(const GameOperatorGroup *group, PoolSlot *slot = nullptr);
  uint32_t PoolFunction(const GameFunctionGroup *group, PoolSlot *slot = nullptr);
  // Drops the instructions from index n on (their pool entries stay).
  void Truncate(int n);
  // Gives spare storage back once the code is complete.
  void Compact();

  // Breakpoints: the first instruction, in order, whose file and line match
  // takes one (never a constant or an array). An instruction holds one
  // breakpoint at most.
  bool SetBreakpoint(const Breakpoint &bp) const;
  bool RemoveBreakpoint(int id) const;
  bool EnableBreakpoint(int id, bool enable) const;
  // The id of the enabled breakpoint on instruction i, else 0.
  int BreakpointAt(int i) const;

private:
  struct LineRun
  {
    int first; // the first instruction of the run
    int line;
    int origin; // index in _origins
  };
  struct Wide
  {
    int index;
    uint32_t operand;
  };
  struct InstructionBreakpoint
  {
    int index;
    int id;
    bool enabled;
  };

  // The shapes of the instructions and their steps, made by the first run
  // loop that asks and published to the others; a copy of the code makes
  // its own. Held outside the memory budget, so that a run that asks for
  // them needs no more budget than one that does not (two bytes an
  // instruction).
  class ShapeTable
  {
  public:
    struct Table
    {
      int size; // the instruction count they were worked out for; the bytes follow
      mutable std::atomic<const NumberForm *> form{nullptr};
    };

  private:
    mutable std::atomic<Table *> _table{nullptr};

    static uint8_t *Bytes(Table *table) { return reinterpret_cast<uint8_t *>(table + 1); }
    static void Free(Table *table);

  public:
    ShapeTable() = default;
    ShapeTable(const ShapeTable &) {}
    ShapeTable &operator=(const ShapeTable &) = delete;
    ~ShapeTable() { Drop(); }
    // The shapes when they were worked out for size instructions, else null.
    [[gnu::always_inline]] const uint8_t *Get(int size) const
    {
      Table *table = _table.load(std::memory_order_acquire);
      return table && table->size == size ? Bytes(table) : nullptr;
    }
    // The table itself, on the same terms.
    [[gnu::always_inline]] const Table *TableOf(int size) const
    {
      Table *table = _table.load(std::memory_order_acquire);
      return table && table->size == size ? table : nullptr;
    }
    // Keeps the shapes and steps of size instructions that fill writes
    // (size + 1 bytes each, the steps after the shapes); the table kept,
    // this one or another's.
    template <class Fill>
    const uint8_t *Keep(int size, Fill fill) const;
    void Drop();
  };

  uint32_t WideOperand(int i) const;
  const uint8_t *BuildShapes() const;
  // BuildShapes, null when there is no memory for them.
  const uint8_t *TryBuildShapes() const noexcept;
  // The entry the slot remembers when it is item's (same tells), else item
  // added.
  template <class Entries, class Item, class Same = std::equal_to<>>
  uint32_t PoolEntry(Entries &pool, const Item &item, PoolSlot *slot, Same same = {});

  PodBlock<InstructionWord> _words;
  PodBlock<LineRun> _lines;
  PodBlock<Wide> _wide;
  AutoArray<Ref<SourceOrigin>> _origins;
  AutoArray<GameValue> _constants;
  AutoArray<Ref<VarName>> _names;
  AutoArray<const GameOperatorGroup *> _operators;
  AutoArray<const GameFunctionGroup *> _functions;
  // Breakpoints belong to the instructions, which code values share.
  mutable AutoArray<InstructionBreakpoint> _breakpoints;
  ShapeTable _shapes;
};

inline InstructionKind InstructionRef::Kind() const { return code->Kind(index); }

// The compiled instructions that a code value or a frame holds: a handle
// to shared compiled code (none when empty). Appending makes the code its
// own first when others share it.
class GameInstructionList
{
  Ref<CompiledCode> _code;

public:
  int Size() const { return _code ? _code->Size() : 0; }
  bool IsEmpty() const { return Size() == 0; }
  void Clear() { _code.Free(); }
  InstructionRef operator[](int i) const { return InstructionRef{_code.GetRef(), i}; }
  const CompiledCode *Code() const { return _code.GetRef(); }
  // The code to append to, this list's own.
  CompiledCode &Edit()
  {
    if (!_code || _code->RefCounter() > 1) MakeOwn();
    return *_code;
  }

private:
  void MakeOwn();
};

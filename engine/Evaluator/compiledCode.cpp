/*
 * Builds the compact form of compiled code and answers questions about it. Appending writes one
 * word per instruction and, where needed, adds to the side tables for line runs, origins and wide
 * operands; those keyed by instruction ascend, which lets position and operand lookups use binary
 * search. Shapes and steps are derived from the words on first request and published atomically,
 * so threads sharing the code may race to make them. Truncating discards them, and breakpoints
 * find their instruction through the line runs.
 */
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameFunctions.h"
#include "engine/Evaluator/numberForm.h"
#include "engine/Evaluator/operatorInstruction.h"
#include "essentials/appFrame.h"
#include "essentials/Strings/charTests.h"
#include <algorithm>
#include <filesystem>
#include <new>

InstructionPosition InstructionRef::Position() const { return code->Position(index); }

RString InstructionRef::GetDebugName() const { return code->DebugName(index); }

// Other holders keep the code they had; the copy gets its pools and breakpoints but an empty shape
// table. Pool slots filled from the old code no longer match, since they hold its address.
void GameInstructionList::MakeOwn() { _code = _code ? new CompiledCode(*_code) : new CompiledCode(); }

void CompiledCode::Append(InstructionKind kind, unsigned flags, uint32_t operand, const SourceDocPos &pos,
                          Ref<SourceOrigin> &origin)
{
  const int index = _words.Size();
  // An operand of 0xFFFFFF or more is packed as the marker. 0x1000000 also gets an entry in _wide,
  // while 0xFFFFFF equals its packed form and gets none: WideOperand then finds nothing and
  // returns the limit, which is that very value.
  const uint32_t packed = operand < InstructionWord::OperandLimit ? operand : InstructionWord::OperandLimit;
  if (packed != operand) _wide.Add(Wide{index, operand});
  _words.Add(InstructionWord{static_cast<uint32_t>(kind) | (flags & 0xF) << 4 | packed << 8,
                             static_cast<uint32_t>(pos._pos)});
  // Compares string bodies, not characters, which keeps the test cheap for each instruction.
  if (!origin || origin->_content.GetBody() != pos._content.GetBody() ||
      origin->_file.GetBody() != pos._sourceFile.GetBody())
    SourceOrigin::Share(pos, origin);
  if (_origins.IsEmpty() || _origins.Last().GetRef() != origin.GetRef()) _origins.Add(origin);
  const int originIndex = _origins.Size() - 1;
  // A run lasts until the line or the origin changes, so ten instructions in a row on one line
  // take one entry.
  if (_lines.IsEmpty() || _lines.Last().line != pos._sourceLine || _lines.Last().origin != originIndex)
    _lines.Add(LineRun{index, pos._sourceLine, originIndex});
}

uint32_t CompiledCode::WideOperand(int i) const
{
  const Wide *begin = _wide.Data(), *end = begin + _wide.Size();
  const Wide *found = std::lower_bound(begin, end, i, [](const Wide &w, int index) { return w.index < index; });
  return found != end && found->index == i ? found->operand : InstructionWord::OperandLimit;
}

template <class Entries, class Item, class Same>
uint32_t CompiledCode::PoolEntry(Entries &pool, const Item &item, PoolSlot *slot, Same same)
{
  // A slot may have been filled by another code, so code, range and entry are checked before its
  // index is reused. Without a slot nothing is searched: the item is added even when the pool
  // already has it.
  if (slot && slot->code == this && slot->index >= 0 && slot->index < pool.Size() && same(pool[slot->index], item))
    return static_cast<uint32_t>(slot->index);
  pool.Add(item);
  if (slot) *slot = PoolSlot{this, pool.Size() - 1};
  return static_cast<uint32_t>(pool.Size() - 1);
}

uint32_t CompiledCode::PoolConstant(const GameValue &value, PoolSlot *slot)
{
  // Constants match when they share one data object; equal values in separate objects get separate
  // entries.
  return PoolEntry(_constants, value, slot,
                   [](const GameValue &a, const GameValue &b) { return a.GetData() == b.GetData(); });
}

uint32_t CompiledCode::PoolName(const Ref<VarName> &name, PoolSlot *slot) { return PoolEntry(_names, name, slot); }

uint32_t CompiledCode::PoolOperator(const GameOperatorGroup *group, PoolSlot *slot)
{
  return PoolEntry(_operators, group, slot);
}

uint32_t CompiledCode::PoolFunction(const GameFunctionGroup *group, PoolSlot *slot)
{
  return PoolEntry(_functions, group, slot);
}

template <class Fill>
const uint8_t *CompiledCode::ShapeTable::Keep(int size, Fill fill) const
{
  // One allocation holds the header, size + 1 shape bytes and size + 1 step bytes: for 3
  // instructions, 4 and 4.
  void *mem = ::operator new(sizeof(Table) + 2 * (static_cast<size_t>(size) + 1));
  Table *made = new (mem) Table{size};
  fill(Bytes(made));
  Table *seen = _table.load(std::memory_order_acquire);
  // The table is filled before it is published. A failed exchange reloads seen, so the size is
  // tested again before each new attempt.
  do
  {
    // Another run loop of the shared code was first.
    if (seen && seen->size == size)
    {
      Free(made);
      return Bytes(seen);
    }
  } while (!_table.compare_exchange_weak(seen, made, std::memory_order_acq_rel, std::memory_order_acquire));
  // Shapes of fewer instructions: code is appended to only while no one
  // else holds it, so no other run loop reads them.
  if (seen) Free(seen);
  return Bytes(made);
}

void CompiledCode::ShapeTable::Free(Table *table)
{
  if (!table) return;
  DropNumberForm(table->form.load(std::memory_order_acquire));
  table->~Table();
  ::operator delete(table);
}

void CompiledCode::ShapeTable::Drop() { Free(_table.exchange(nullptr, std::memory_order_acq_rel)); }

// Takes over form: the caller must go on with the returned pointer, since form is dropped when
// there is no table or another form was kept first.
const NumberForm *CompiledCode::KeepNumberForm(const NumberForm *form) const
{
  const ShapeTable::Table *table = _shapes.TableOf(Size());
  if (!table)
  {
    // Without its steps the code keeps no form: it runs on the machine.
    DropNumberForm(form);
    return nullptr;
  }
  const NumberForm *seen = nullptr;
  if (table->form.compare_exchange_strong(seen, form, std::memory_order_acq_rel, std::memory_order_acquire))
    return form;
  DropNumberForm(form);
  return seen;
}

namespace
{
// The step of an instruction that runs as its kind says, by kind.
constexpr UnwatchedStep StepOfKind[] = {UnwatchedStep::Const,    UnwatchedStep::Variable,   UnwatchedStep::Operator,
                                        UnwatchedStep::Function, UnwatchedStep::Array,      UnwatchedStep::Assignment,
                                        UnwatchedStep::NewExpression};
// StepOfKind is indexed by the kind's value, so a kind inserted before NewExpression stops the
// build here.
static_assert(static_cast<int>(InstructionKind::NewExpression) == 6);

// Whether instruction i is a variable that a variable or a constant, an
// operator and a non-local assignment follow (`s = s + _i`, `n = n + 1`).
bool IsVariableUpdate(const CompiledCode &code, int i)
{
  // The bound is tested first, so that the reads up to i + 3 stay inside the words.
  if (i + 3 >= code.Size() || code.Kind(i) != InstructionKind::Variable) return false;
  const InstructionKind right = code.Kind(i + 1);
  return (right == InstructionKind::Variable || right == InstructionKind::Const) &&
         code.Kind(i + 2) == InstructionKind::Operator && code.Kind(i + 3) == InstructionKind::Assignment &&
         !(code.Flags(i + 3) & AssignLocal);
}
} // namespace

const uint8_t *CompiledCode::BuildShapes() const
{
  const int size = Size();
  return _shapes.Keep(size, [&](uint8_t *shapes) {
    UnwatchedStep *steps = reinterpret_cast<UnwatchedStep *>(shapes + size + 1);
    for (int i = 0; i < size; ++i)
    {
      const bool operand = IsConstNumberOperand(*this, i);
      shapes[i] = operand ? ShapeConstNumberOperand : 0;
      steps[i] = operand ? UnwatchedStep::ConstOperand : StepOfKind[static_cast<int>(Kind(i))];
      if (IsVariableUpdate(*this, i)) steps[i] = UnwatchedStep::VariableUpdate;
      // Runs one instruction later than the line above and so overrides it: in `n = n + 1`, n is
      // first marked VariableUpdate, then VariableOperand once 1 proves to be a constant operand.
      // In `s = s + _i` the VariableUpdate stays.
      if (operand && i > 0 && Kind(i - 1) == InstructionKind::Variable) steps[i - 1] = UnwatchedStep::VariableOperand;
    }
    shapes[size] = 0;
    steps[size] = UnwatchedStep::Const; // never run: past the last instruction
  });
}

// A failure is not remembered, so the next request tries again.
const uint8_t *CompiledCode::TryBuildShapes() const noexcept
{
  try
  {
    return BuildShapes();
  }
  catch (const std::bad_alloc &)
  {
    return nullptr;
  }
}

void CompiledCode::Truncate(int n)
{
  // The table is matched by instruction count alone: if kept, cutting 8 instructions to 6 and
  // appending 2 others would make the old shapes pass for the new code.
  _shapes.Drop();
  _words.Truncate(n);
  while (!_lines.IsEmpty() && _lines.Last().first >= n) _lines.Truncate(_lines.Size() - 1);
  while (!_wide.IsEmpty() && _wide.Last().index >= n) _wide.Truncate(_wide.Size() - 1);
}

void CompiledCode::Compact()
{
  _words.Compact();
  _lines.Compact();
  _wide.Compact();
  _origins.Compact();
  _constants.Compact();
  _names.Compact();
  _operators.Compact();
  _functions.Compact();
}

InstructionPosition CompiledCode::Position(int i) const
{
  const LineRun *begin = _lines.Data(), *end = begin + _lines.Size();
  // Finds the first run that starts after i, and the one before it covers i: with runs starting at
  // 0, 4 and 9, i = 6 finds 9 and steps back to 4.
  const LineRun *run = std::upper_bound(begin, end, i, [](int index, const LineRun &r) { return index < r.first; });
  if (run == begin) return InstructionPosition();
  --run;
  return InstructionPosition(_origins[run->origin], run->line, static_cast<int>(_words[i].offset));
}

RString CompiledCode::DebugName(int i) const
{
  switch (Kind(i))
  {
  case InstructionKind::Const: return RString("const ") + Constant(i).GetText();
  case InstructionKind::Variable: return RString("var ") + Name(i).Text();
  case InstructionKind::Operator: return RString("operator ") + Operator(i)->_name;
  case InstructionKind::Function: return RString("function ") + Function(i)->_name;
  case InstructionKind::Array: return Format("array (%u items)", Operand(i));
  case InstructionKind::Assignment: return Format("%s = ...", Name(i).Data());
  case InstructionKind::NewExpression: return "new command";
  }
  return RString();
}

// A file name made absolute; the name itself when that fails.
static RString FullPath(const char *name)
{
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(name, error);
  if (error) return RString(name);
  return RString(full.string().c_str());
}

bool CompiledCode::SetBreakpoint(const Breakpoint &bp) const
{
  // The file of each run of lines is made absolute once.
  int fileOf = -1;
  bool fileMatches = false;
  for (int r = 0; r < _lines.Size(); ++r)
  {
    const LineRun &run = _lines[r];
    // The line comes 0-based from the debugger, any int: compared in a
    // wider type, so that adding one cannot overflow.
    if (run.line != static_cast<long long>(bp._line) + 1) continue;
    if (run.origin != fileOf)
    {
      fileOf = run.origin;
      // Only the origin's name is made absolute, so bp._file has to be a full path already; letter
      // case does not matter.
      fileMatches = AsciiCompareNoCase(FullPath(_origins[run.origin]->_file), bp._file) == 0;
    }
    if (!fileMatches) continue;
    const int end = r + 1 < _lines.Size() ? _lines[r + 1].first : _words.Size();
    for (int i = run.first; i < end; ++i)
    {
      const InstructionKind kind = Kind(i);
      // When a run holds nothing but constants and arrays, the search goes on to later runs of the
      // same line.
      if (kind == InstructionKind::Const || kind == InstructionKind::Array) continue;
      auto held = std::find_if(_breakpoints.begin(), _breakpoints.end(),
                               [&](const InstructionBreakpoint &b) { return b.index == i; });
      // The new breakpoint replaces the one held, whose id can then no longer be removed or
      // enabled here.
      if (held != _breakpoints.end()) *held = InstructionBreakpoint{i, bp._id, bp._enabled};
      else _breakpoints.Add(InstructionBreakpoint{i, bp._id, bp._enabled});
      LogMessage("Breakpoint %d set.", bp._id);
      return true;
    }
  }
  return false;
}

bool CompiledCode::RemoveBreakpoint(int id) const
{
  bool removed = false;
  // Goes backwards, so that a deletion does not shift entries still to be visited.
  for (int i = _breakpoints.Size() - 1; i >= 0; --i)
    if (_breakpoints[i].id == id)
    {
      _breakpoints.Delete(i);
      removed = true;
    }
  return removed;
}

bool CompiledCode::EnableBreakpoint(int id, bool enable) const
{
  bool found = false;
  for (InstructionBreakpoint &b : _breakpoints)
    if (b.id == id)
    {
      b.enabled = enable;
      found = true;
    }
  return found;
}

int CompiledCode::BreakpointAt(int i) const
{
  // A disabled breakpoint reads as none, and so would one with id 0.
  for (const InstructionBreakpoint &b : _breakpoints)
    if (b.index == i) return b.enabled ? b.id : 0;
  return 0;
}

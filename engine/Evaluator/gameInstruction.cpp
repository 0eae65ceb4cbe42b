#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/varAccess.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/appFrame.h"
#include "essentials/Containers/recycledBlocks.h"
#include "essentials/Strings/charTests.h"
#include <array>
#include <filesystem>
#include <new>
#include <typeinfo>
#include <utility>

// Recycled blocks for each size up to 128 bytes in steps of 8 (an
// instruction's size is a multiple of its alignment); larger instructions
// take the heap.
namespace
{
constexpr size_t InstructionGranule = 8;

struct InstructionBlocks
{
  void *(*alloc)(size_t);
  void (*free)(void *, size_t);
};

template <size_t... I>
constexpr auto MakeInstructionBlocks(std::index_sequence<I...>)
{
  return std::array<InstructionBlocks, sizeof...(I)>{
    InstructionBlocks{RecycledBlocks<(I + 1) * InstructionGranule>::Alloc,
                      RecycledBlocks<(I + 1) * InstructionGranule>::Free}...};
}

constexpr auto InstructionSizes = MakeInstructionBlocks(std::make_index_sequence<16>());

const InstructionBlocks *BlocksOf(size_t size)
{
  if (size % InstructionGranule || size / InstructionGranule - 1 >= InstructionSizes.size()) return nullptr;
  return &InstructionSizes[size / InstructionGranule - 1];
}
} // namespace

void *GameInstruction::operator new(size_t size)
{
  const InstructionBlocks *blocks = BlocksOf(size);
  return blocks ? blocks->alloc(size) : BudgetedNew(size);
}

void GameInstruction::operator delete(void *mem, size_t size)
{
  const InstructionBlocks *blocks = BlocksOf(size);
  if (blocks) blocks->free(mem, size);
  else BudgetedFree(mem, size);
}

// The instruction's file name made absolute; the name itself when that fails.
static RString FullPath(const char *name)
{
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(name, error);
  if (error) return RString(name);
  return RString(full.string().c_str());
}

// Runs a built-in's callback. When memory runs out while it builds its
// value, the value is empty and the value-size error is recorded; the run
// goes on.
template <class Call>
static void CallBuiltin(GameState &state, const InstructionPosition &position, GameValue &result, Call call)
{
  try
  {
    call();
  }
  catch (const std::bad_alloc &)
  {
    result = GameValue();
    const SourceDocPos at = position;
    state.ReportOutOfMemory(&at);
  }
}

bool GameInstruction::SetBreakpoint(const Breakpoint &bp)
{
  if (AsciiCompareNoCase(FullPath(_position.File()), bp._file) != 0) return false;
  // The line comes 0-based from the debugger, any int: compared in a wider
  // type, so that adding one cannot overflow.
  if (_position.Line() != static_cast<long long>(bp._line) + 1) return false;
  _breakpointId = bp._id;
  _breakpointEnabled = bp._enabled;
  LogMessage("Breakpoint %d set.", bp._id);
  return true;
}

bool GameInstruction::RemoveBreakpoint(int id)
{
  if (_breakpointId != id) return false;
  _breakpointId = 0;
  _breakpointEnabled = false;
  return true;
}

bool GameInstruction::EnableBreakpoint(int id, bool enable)
{
  if (_breakpointId != id) return false;
  _breakpointEnabled = enable;
  return true;
}

bool GameInstructionConst::Execute(GameState &, VMContext &vm)
{
  vm.Push(_value);
  return false;
}

RString GameInstructionConst::GetDebugName() const { return RString("const ") + _value.GetText(); }

// Reports a global name read or written while no namespace is bound.
static void ReportNoGlobals(GameState &state, const InstructionPosition &position, int line)
{
  ReportAssertionFailed("Evaluator/expressCompiler", line, "globals");
  state.SetErrorAt(position, EvalNamespace);
}

bool GameInstructionVariable::Execute(GameState &state, VMContext &vm)
{
  const VariableRead read = ReadVariable(state, *_name);
  switch (read.outcome)
  {
  case VariableRead::NoLocalScope:
    state.SetErrorAt(_position, EvalNamespace);
    return true;
  case VariableRead::NoGlobals:
    ReportNoGlobals(state, _position, 653);
    return true;
  case VariableRead::Nular:
  {
    GameValue value;
    CallBuiltin(state, _position, value, [&] { read.nular->_callback->Call(value, state); });
    vm.Push(value);
    return false;
  }
  case VariableRead::Found:
    break;
  }
  const GameValue &value = read.variable ? read.variable->_value : NilValue;
  if (!vm._undefinedIsNil && (value.IsEmpty() || value.IsNil())) state.SetErrorAt(_position, EvalVar, _name->Data());
  vm.Push(value);
  return false;
}

RString GameInstructionVariable::GetDebugName() const { return RString("var ") + _name->Text(); }

bool GameInstructionOperator::Execute(GameState &state, VMContext &vm)
{
  int size = vm.StackSize();
  if (size < vm.StackBase() + 2)
  {
    state.SetErrorAt(_position, EvalGen);
    return true;
  }
  GameValue &left = vm._stack[size - 2];
  const GameValue &right = vm._stack[size - 1];
  const GameType &leftType = left.GetType();
  const GameType &rightType = right.GetType();
  const GameOperator *chosen = nullptr;
  for (const GameOperator &op : _tableEntry->_overloads)
    if (op._callback->GetLeftType().Intersects(leftType) && op._callback->GetRightType().Intersects(rightType))
    {
      chosen = &op;
      break;
    }
  if (!chosen)
  {
    state.OperatorTypeError(_position, _tableEntry->_name, leftType, rightType);
    return true;
  }
  GameValue result;
  if (left.IsEmpty() || left.IsNil() || right.IsEmpty() || right.IsNil())
    result = GameValue(new GameDataNil(chosen->_callback->GetReturnType()));
  else CallBuiltin(state, _position, result, [&] { chosen->_callback->Call(result, state, left, right); });
  // The callback may have run a nested evaluation; the stack is this
  // machine's own, so the operands are still where they were.
  vm._stack[size - 2] = std::move(result);
  vm.CutStack(size - 1);
  return false;
}

RString GameInstructionOperator::GetDebugName() const { return RString("operator ") + _tableEntry->_name; }

bool GameInstructionFunction::Execute(GameState &state, VMContext &vm)
{
  int size = vm.StackSize();
  if (size < vm.StackBase() + 1)
  {
    state.SetErrorAt(_position, EvalGen);
    return true;
  }
  const GameValue &arg = vm._stack[size - 1];
  const GameType &argType = arg.GetType();
  const GameFunction *chosen = nullptr;
  for (const GameFunction &f : _tableEntry->_overloads)
    if (f._callback->GetArgType().Intersects(argType))
    {
      chosen = &f;
      break;
    }
  if (!chosen)
  {
    state.FunctionTypeError(_position, _tableEntry->_name, argType);
    return true;
  }
  GameValue result;
  if (arg.IsEmpty() || arg.IsNil()) result = GameValue(new GameDataNil(chosen->_callback->GetReturnType()));
  else CallBuiltin(state, _position, result, [&] { chosen->_callback->Call(result, state, arg); });
  vm._stack[size - 1] = std::move(result);
  return false;
}

RString GameInstructionFunction::GetDebugName() const { return RString("function ") + _tableEntry->_name; }

bool GameInstructionArray::Execute(GameState &state, VMContext &vm)
{
  int size = vm.StackSize();
  if (_count < 0 || size - vm.StackBase() < _count)
  {
    state.SetErrorAt(_position, EvalGen);
    return true;
  }
  GameDataArray *array = new GameDataArray();
  GameValue value(array);
  GameArrayType &items = array->GetArray();
  items.Realloc(_count);
  for (int i = size - _count; i < size; ++i) items.Add(std::move(vm._stack[i]));
  vm.CutStack(size - _count);
  vm.Push(value);
  return false;
}

RString GameInstructionArray::GetDebugName() const { return Format("array (%d items)", _count); }

// Whether an assignment gives the variable the value's data itself rather
// than a copy. Arrays and namespaces are shared by design; every other value
// is copied, but for the number or string of a constant: those never change
// once made (a number changes in place only for the holder of its one
// reference), so sharing the constant's data reads as a copy would and
// assigning a constant costs no copy.
static bool SharedOnAssignment(const GameData &data, bool ofConstant)
{
  const GameType &type = data.GetType();
  if (type.Size() != 1) return false;
  const GameTypeType *record = type[0];
  if (record == &GameTypeArrayRecord || record == &GameTypeNamespaceRecord) return true;
  if (!ofConstant) return false;
  if (record == &GameTypeScalarRecord) return typeid(data) == typeid(GameDataScalar);
  if (record == &GameTypeStringRecord) return typeid(data) == typeid(GameDataString);
  return false;
}

bool GameInstructionAssignment::Execute(GameState &state, VMContext &vm)
{
  int base = vm.StackBase();
  if (vm.StackSize() != base + 1)
  {
    state.SetErrorAt(_position, EvalGen);
    return true;
  }
  GameValue value = vm.Pop();
  // A data object that nothing else holds is private already.
  if (!value.IsEmpty() && value.GetData()->RefCounter() > 1 && !SharedOnAssignment(*value.GetData(), _ofConstant))
  {
    GameValue copy;
    copy.Duplicate(value);
    value = std::move(copy);
  }
  if (!AssignVariable(state, *_name, std::move(value), vm._localOnly || _local))
  {
    ReportNoGlobals(state, _position, 908);
    return true;
  }
  vm.CutStack(base);
  return false;
}

RString GameInstructionAssignment::GetDebugName() const { return Format("%s = ...", _name->Data()); }

bool GameInstructionNewExpression::Execute(GameState &state, VMContext &vm)
{
  int above = vm.StackSize() - vm.StackBase();
  if (above <= 0) return false;
  if (above == 1)
  {
    vm.CutStack(vm.StackSize() - 1);
    return false;
  }
  state.SetErrorAt(_position, EvalGen);
  return true;
}

int GameInstruction::StatementEndStackChange(const VMContext &vm)
{
  int above = vm.StackSize() - vm.StackBase();
  return above > 0 ? -above : 0;
}

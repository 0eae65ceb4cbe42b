#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/deferredBody.h"
#include "engine/Evaluator/operatorInstruction.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/numberRun.h"
#include "engine/Evaluator/varAccess.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/appFrame.h"
#include <new>
#include <typeinfo>
#include <utility>

namespace
{
// Records an error at the instruction's position; true (the instruction fails).
bool FailAt(GameState &state, const CompiledCode &code, int index, EvalError error)
{
  state.SetErrorAt(code.Position(index), error);
  return true;
}

// The data of an operand that is neither empty nor nil, else null (the
// row's value is then nil of its type).
GameData *Held(const GameValue &value)
{
  GameData *data = value.GetData();
  return data && !data->IsNil() ? data : nullptr;
}
} // namespace

// The row that the operand types choose, the result in the left operand's
// place.
bool ExecuteOperatorRow(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const int size = vm.StackSize();
  if (size < vm.StackBase() + 2) return FailAt(state, code, index, EvalGen);
  const int left = size - 2;
  const GameOperatorGroup &group = *code.Operator(index);
  GameValue *operands = &vm._stack[left];
  const GameData *a = Held(operands[0]), *b = Held(operands[1]);
  const GameOperator *chosen =
    a && b ? group.ChooseFor(*a, *b) : group.Choose(operands[0].GetType(), operands[1].GetType());
  if (!chosen)
  {
    state.OperatorTypeError(code.Position(index), group._name, operands[0].GetType(), operands[1].GetType());
    return true;
  }
  const BinaryOperatorOld &row = *chosen->_callback;
  if (!a || !b) operands[0] = GameValue(new GameDataNil(row.GetReturnType()));
  else if (const auto run = row.InPlace().run)
    CallBuiltin(state, code, index, operands[0], [&] { run(state, operands[0], operands[1]); });
  else
  {
    GameValue result;
    CallBuiltin(state, code, index, result, [&] { row.CallInto(result, state, operands[0], operands[1]); });
    // The callback may have run a nested evaluation; the stack is this
    // machine's own, so the operands are still where they were.
    vm._stack[left] = std::move(result);
  }
  vm.CutStack(size - 1);
  return false;
}

namespace
{
// Whether the instruction at index, within the code, is an operator whose
// row for the operands that runs names (a field of CodeOperandRuns) has
// that kernel.
[[gnu::always_inline]] inline bool RunsKernel(const CompiledCode &code, int index,
                                              CodeOperandRuns::Run CodeOperandRuns::*runs, const InPlaceKernel &kernel)
{
  return code.Kind(index) == InstructionKind::Operator && code.Operator(index)->CodeRuns().*runs == kernel.run;
}

// RunThen for a body that MayDeferBody lets run before its frame is
// pushed: FlowThenInPlace charges its frame, and the body runs here.
[[gnu::noinline]] bool RunThenDeferred(GameState &state, VMContext &vm, const CompiledCode &code, int then,
                                       GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                                       GameDataCode *elseCode)
{
  const InstructionRef running = vm._current;
  vm._current = InstructionRef(&code, then);
  bool taken = true;
  DeferredBody body;
  CallBuiltin(state, code, then, ifSlot,
              [&] { taken = FlowThenInPlace(state, ifSlot, operands, condition, thenCode, elseCode, body); });
  if (!taken) vm._current = running;
  else if (body.code) RunDeferredBody(state, vm, body);
  return taken;
}

// Runs the "then" at index then, on the if value in ifSlot and on thenCode
// or the pair of it and elseCode, as FlowThenInPlace does it, with that
// "then" as the running instruction (its errors are its own); false, having
// done nothing, where FlowThenInPlace leaves it to the rows. With mayDefer
// (the if value is the top value, in a run that no interrupt can suspend),
// the chosen body runs at once where MayDeferBody lets it, its frame pushed
// only when something needs it. Inline: a call apiece would cost a fused
// construct more than its checks.
[[gnu::always_inline]] inline bool RunThen(GameState &state, VMContext &vm, const CompiledCode &code, int then,
                                           GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                                           GameDataCode *elseCode, bool mayDefer)
{
  if (mayDefer && MayDeferBody(state, vm, condition ? &thenCode : elseCode))
    return RunThenDeferred(state, vm, code, then, ifSlot, operands, condition, thenCode, elseCode);
  const InstructionRef running = vm._current;
  vm._current = InstructionRef(&code, then);
  bool taken = true;
  CallBuiltin(state, code, then, ifSlot,
              [&] { taken = FlowThenInPlace(state, ifSlot, operands, condition, thenCode, elseCode); });
  if (!taken) vm._current = running;
  return taken;
}

// RunCodeOperator's "else" with the "then" after it; false, having done
// nothing, where they do not run as one.
bool RunElseThen(GameState &state, VMContext &vm, const CompiledCode &code, int index, GameDataCode &thenCode,
                 GameDataCode &elseCode)
{
  const int size = vm.StackSize();
  const int then = index + 1;
  if (size < vm.StackBase() + 3 || then >= code.Size()) return false;
  GameValue &ifValue = vm._stack[size - 3];
  const GameData *ifData = ifValue.GetData();
  if (!ifData || &typeid(*ifData) != &typeid(GameDataIf) ||
      !RunsKernel(code, then, &CodeOperandRuns::ifArray, FlowThenArrayKernel))
    return false;
  const bool condition = static_cast<const GameDataIf *>(ifData)->GameDataBool::GetBool();
  if (!RunThen(state, vm, code, then, ifValue, 3, condition, thenCode, &elseCode, false)) return false;
  vm._stack.DeleteLast();
  vm._stack.DeleteLast();
  return true;
}
} // namespace

int RunIfThen(GameState &state, VMContext &vm, const CompiledCode &code, int index, int base, bool interruptible)
{
  const int size = code.Size();
  if (index + 2 >= size || vm.StackSize() <= base || code.Kind(index + 1) != InstructionKind::Const) return 0;
  GameValue &slot = vm._stack.Last();
  const GameDataBool *truth = PlainBool(slot);
  if (!truth) return 0;
  const BoolKernel *kernel = code.Function(index)->BoolArg();
  if (!kernel || kernel->value != FlowIfKernel.value) return 0;
  GameDataCode *const thenCode = CodeArg(code.Constant(index + 1));
  if (!thenCode) return 0;
  const bool condition = truth->GameDataBool::GetBool();
  int then = index + 2;
  GameDataCode *elseCode = nullptr;
  switch (code.Kind(then))
  {
  case InstructionKind::Operator:
    if (code.Operator(then)->CodeRuns().ifCode != FlowThenCodeKernel.run) return 0;
    if (!condition)
    {
      // No frame: the "then" only empties the place.
      vm._current = InstructionRef(&code, then);
      slot = GameValue();
      return then - index;
    }
    break;
  case InstructionKind::Const:
  {
    // The second code, "else" pairing the two, and "then" taking the pair.
    elseCode = CodeArg(code.Constant(then));
    const int pairs = then + 1;
    then = pairs + 1;
    if (!elseCode || then >= size || !RunsKernel(code, pairs, &CodeOperandRuns::codeCode, FlowElseKernel) ||
        !RunsKernel(code, then, &CodeOperandRuns::ifArray, FlowThenArrayKernel))
      return 0;
    break;
  }
  default: return 0;
  }
  return RunThen(state, vm, code, then, slot, 1, condition, *thenCode, elseCode, !interruptible) ? then - index : 0;
}

namespace
{
// RunCodeOperator on the two operands above base, whose right one is the
// code right.
[[gnu::noinline]] CodeOperatorRun RunOnCode(GameState &state, VMContext &vm, const CompiledCode &code, int index,
                                            GameDataCode *const right, bool interruptible)
{
  GameValue *operands = &vm._stack[vm.StackSize() - 2];
  GameData *const left = operands[0].GetData();
  if (!left) return CodeOperatorRun::None;
  // The left operands of the flow constructs find their row's kernel
  // without a lookup; other classes choose theirs.
  const GameOperatorGroup &group = *code.Operator(index);
  const std::type_info &leftClass = typeid(*left);
  CodeOperandRuns::Run run;
  if (&leftClass == &typeid(GameDataScalar)) run = group.CodeRuns().numberCode;
  else if (&leftClass == &typeid(GameDataIf))
  {
    run = group.CodeRuns().ifCode;
    // A "then" on a false if value only empties its place.
    if (run == FlowThenCodeKernel.run && !static_cast<const GameDataIf *>(left)->GameDataBool::GetBool())
    {
      operands[0] = GameValue();
      vm._stack.DeleteLast();
      return CodeOperatorRun::Done;
    }
  }
  else if (&leftClass == &typeid(GameDataCode))
  {
    run = group.CodeRuns().codeCode;
    if (run == FlowElseKernel.run &&
        RunElseThen(state, vm, code, index, *static_cast<GameDataCode *>(left), *right))
      return CodeOperatorRun::DoneWithNext;
  }
  else
  {
    const GameOperator *chosen = left->IsNil() ? nullptr : group.ChooseFor(*left, *right);
    run = chosen ? chosen->_callback->InPlace().run : nullptr;
    // A counted loop, where no interrupt can suspend the run: the number
    // engine runs it first when it can.
    if (chosen && !interruptible && chosen->_callback->Function() == FlowForDo &&
        RunNumberLoop(state, vm, operands[0], *right))
    {
      vm._stack.DeleteLast();
      return CodeOperatorRun::Done;
    }
  }
  if (!run) return CodeOperatorRun::None;
  // A call pushes its frame on this machine, the running one (the run is
  // unwatched), without the kernel's look for it; where no interrupt can
  // suspend the run, the number engine runs it first when it can.
  if (run == FlowCallWithArgsKernel.run)
  {
    if (!interruptible && MayRunNumberCall(*right) && RunNumberCall(state, vm, operands[0], *right))
    {
      vm._stack.DeleteLast();
      return CodeOperatorRun::Done;
    }
    CallBuiltin(state, code, index, operands[0], [&] {
      FlowCallOn(state, vm, operands[0], right);
      operands[0] = GameValue();
    });
  }
  else CallBuiltin(state, code, index, operands[0], [&] { run(state, operands[0], operands[1]); });
  vm._stack.DeleteLast();
  return CodeOperatorRun::Done;
}
} // namespace

// The operators of other operands (plain numbers mostly) leave at once,
// before the work on a code needs its registers.
CodeOperatorRun RunCodeOperator(GameState &state, VMContext &vm, const CompiledCode &code, int index, int base,
                                bool interruptible)
{
  const int size = vm.StackSize();
  GameDataCode *const right = size >= base + 2 ? CodeArg(vm._stack.Last()) : nullptr;
  return right ? RunOnCode(state, vm, code, index, right, interruptible) : CodeOperatorRun::None;
}

namespace
{
// Runs the function row that the argument's type chooses (the general path
// of ExecuteFunction), the result in the argument's place; true when none
// takes it.
[[gnu::noinline]] bool RunFunctionRow(GameState &state, VMContext &vm, const CompiledCode &code, int index,
                                      const GameFunctionGroup &group, int slot)
{
  GameValue &arg = vm._stack[slot];
  const GameData *held = Held(arg);
  const GameFunction *chosen = held ? group.ChooseFor(*held) : group.Choose(arg.GetType());
  if (!chosen)
  {
    state.FunctionTypeError(code.Position(index), group._name, arg.GetType());
    return true;
  }
  const UnaryOperatorOld &row = *chosen->_callback;
  if (!held) arg = GameValue(new GameDataNil(row.GetReturnType()));
  else if (const auto run = row.InPlace().run) CallBuiltin(state, code, index, arg, [&] { run(state, arg); });
  else
  {
    GameValue result;
    CallBuiltin(state, code, index, result, [&] { row.CallInto(result, state, arg); });
    // As for operators: the argument is still where it was.
    vm._stack[slot] = std::move(result);
  }
  return false;
}

// Reports a global name read or written while no namespace is bound.
bool FailWithoutGlobals(GameState &state, const CompiledCode &code, int index, int line)
{
  ReportAssertionFailed("Evaluator/expressCompiler", line, "globals");
  return FailAt(state, code, index, EvalNamespace);
}
} // namespace

bool ExecuteVariable(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const VarName &name = code.Name(index);
  const VariableRead read = ReadVariable(state, name);
  switch (read.outcome)
  {
  case VariableRead::NoLocalScope: return FailAt(state, code, index, EvalNamespace);
  case VariableRead::NoGlobals: return FailWithoutGlobals(state, code, index, 653);
  case VariableRead::Nular:
  {
    GameValue value;
    CallBuiltin(state, code, index, value, [&] { read.nular->_callback->Call(value, state); });
    vm.Push(value);
    return false;
  }
  case VariableRead::Found: break;
  }
  const GameValue &value = read.variable ? read.variable->_value : NilValue;
  if (!vm._undefinedIsNil && (value.IsEmpty() || value.IsNil()))
    state.SetErrorAt(code.Position(index), EvalVar, name.Data());
  vm.Push(value);
  return false;
}

bool ExecuteOperator(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  return RunOperator(state, vm, code, index, vm.StackBase());
}

bool ExecuteFunction(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const int size = vm.StackSize();
  if (size < vm.StackBase() + 1) return FailAt(state, code, index, EvalGen);
  const GameFunctionGroup &group = *code.Function(index);
  GameValue &arg = vm._stack[size - 1];
  return !RunScalarArg(state, code, index, group, arg) && !RunBoolArg(group, arg) &&
         RunFunctionRow(state, vm, code, index, group, size - 1);
}

bool ExecuteArray(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const int size = vm.StackSize();
  const uint32_t count = code.Operand(index);
  if (static_cast<long long>(count) > size - vm.StackBase()) return FailAt(state, code, index, EvalGen);
  const int n = static_cast<int>(count);
  GameDataArray *array = new GameDataArray();
  GameValue value(array);
  GameArrayType &items = array->GetArray();
  items.Realloc(n);
  for (int i = size - n; i < size; ++i) items.Add(std::move(vm._stack[i]));
  vm.CutStack(size - n);
  vm.Push(value);
  return false;
}

// Whether an assignment gives the variable the value's data itself rather
// than a copy. Arrays and namespaces are shared by design, and so are plain
// bools and "if" values, which never change; every other value is copied,
// but for the number or string of a constant: those never change once made
// (a number changes in place only for the holder of its one reference), so
// sharing the constant's data reads as a copy would and assigning a constant
// costs no copy.
static bool SharedOnAssignment(const GameData &data, bool ofConstant)
{
  const GameType &type = data.GetType();
  if (type.Size() != 1) return false;
  const GameTypeType *record = type[0];
  if (record == &GameTypeArrayRecord || record == &GameTypeNamespaceRecord) return true;
  if (record == &GameTypeBoolRecord) return typeid(data) == typeid(GameDataBool);
  if (record == &GameTypeIfRecord) return typeid(data) == typeid(GameDataIf);
  if (!ofConstant) return false;
  if (record == &GameTypeScalarRecord) return typeid(data) == typeid(GameDataScalar);
  if (record == &GameTypeStringRecord) return typeid(data) == typeid(GameDataString);
  return false;
}

bool ExecuteAssignment(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const int base = vm.StackBase();
  if (vm.StackSize() != base + 1) return FailAt(state, code, index, EvalGen);
  const unsigned flags = code.Flags(index);
  GameValue value = vm.Pop();
  // A data object that nothing else holds is private already.
  if (!value.IsEmpty() && value.GetData()->RefCounter() > 1 &&
      !SharedOnAssignment(*value.GetData(), flags & AssignOfConstant))
  {
    GameValue copy;
    copy.Duplicate(value);
    value = std::move(copy);
  }
  const bool local = vm._localOnly || (flags & AssignLocal);
  if (!AssignVariable(state, code.Name(index), std::move(value), local))
    return FailWithoutGlobals(state, code, index, 908);
  vm.CutStack(base);
  return false;
}

bool ExecuteNewExpression(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  const int above = vm.StackSize() - vm.StackBase();
  if (above <= 0) return false;
  if (above == 1)
  {
    vm.CutStack(vm.StackSize() - 1);
    return false;
  }
  return FailAt(state, code, index, EvalGen);
}

#pragma once
// The operator and function instructions, whose commonest cases (plain
// numbers and bools through their row's kernel) the run loop runs inline.
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/varAccess.h"
#include <new>

// Runs a built-in's callback. When memory runs out while it builds its
// value, the value is empty and the value-size error is recorded; the run
// goes on.
template <class Call>
[[gnu::always_inline]] inline void CallBuiltin(GameState &state, const CompiledCode &code, int index,
                                               GameValue &result, Call call)
{
  try
  {
    call();
  }
  catch (const std::bad_alloc &)
  {
    result = GameValue();
    const SourceDocPos at = code.Position(index);
    state.ReportOutOfMemory(&at);
  }
}

// Gives slot, which holds number, the number result: in number itself when
// the slot holds its one reference (no one sees it change), else in a new
// number.
[[gnu::always_inline]] inline void StoreNumber(GameState &state, const CompiledCode &code, int index, GameValue &slot,
                                               GameDataScalar *number, float result)
{
  if (number->RefCounter() == 1) number->SetScalar(result);
  else CallBuiltin(state, code, index, slot, [&] { slot = GameValue(new GameDataScalar(result)); });
}

// Runs a row that has a kernel on two plain numbers; false (nothing done)
// for other operands or rows. The result takes the left operand's place, in
// the object of an operand that only the stack holds, so that no one sees
// the object change and no new one is made.
[[gnu::always_inline]] inline bool RunScalarPair(GameState &state, const CompiledCode &code, int index,
                                                 const GameOperatorGroup &group, GameValue *operands)
{
  GameDataScalar *a = PlainScalar(operands[0]);
  GameDataScalar *b = a ? PlainScalar(operands[1]) : nullptr;
  const ScalarPairKernel *kernel = b ? group.ScalarPair() : nullptr;
  if (!kernel) return false;
  if (kernel->truth)
  {
    operands[0] = GameValue(kernel->truth(a->Value(), b->Value()));
    return true;
  }
  const float result = kernel->number(state, a->Value(), b->Value());
  if (a->RefCounter() == 1) a->SetScalar(result);
  else if (b->RefCounter() == 1)
  {
    b->SetScalar(result);
    operands[0] = std::move(operands[1]);
  }
  else CallBuiltin(state, code, index, operands[0], [&] { operands[0] = GameValue(new GameDataScalar(result)); });
  return true;
}

// Runs a function row that has a kernel on a plain number, like
// RunScalarPair; the result takes the argument's place.
[[gnu::always_inline]] inline bool RunScalarArg(GameState &state, const CompiledCode &code, int index,
                                                const GameFunctionGroup &group, GameValue &arg)
{
  GameDataScalar *x = PlainScalar(arg);
  const ScalarKernel *kernel = x ? group.ScalarArg() : nullptr;
  if (!kernel) return false;
  if (kernel->truth) arg = GameValue(kernel->truth(x->Value()));
  else StoreNumber(state, code, index, arg, x, kernel->number(state, x->Value()));
  return true;
}

// Runs a function row that has a kernel on a plain bool, like RunScalarArg:
// the kernel's value takes the argument's place.
[[gnu::always_inline]] inline bool RunBoolArg(const GameFunctionGroup &group, GameValue &arg)
{
  const GameDataBool *x = PlainBool(arg);
  const BoolKernel *kernel = x ? group.BoolArg() : nullptr;
  if (!kernel) return false;
  arg = kernel->value(x->GameDataBool::GetBool());
  return true;
}

// An operator on two plain numbers whose result the next instruction, a
// non-local assignment, gives to the variable that holds one of the two
// numbers, where nothing but that variable and the stack holds it (`x = x +
// 1`): the number takes the result in place and the assignment is done
// here (the caller skips it), as it would have stored a fresh number of the
// same value. The stack holds exactly the two operands above base. False,
// having done nothing, in every other case.
[[gnu::always_inline]] inline bool RunUpdateInPlace(GameState &state, VMContext &vm, const CompiledCode &code,
                                                    int index, int base)
{
  const int next = index + 1;
  if (vm.StackSize() != base + 2 || next >= code.Size() || code.Kind(next) != InstructionKind::Assignment ||
      vm._localOnly || (code.Flags(next) & AssignLocal))
    return false;
  GameDataScalar *a = PlainScalar(vm._stack[base]);
  GameDataScalar *b = a ? PlainScalar(vm._stack[base + 1]) : nullptr;
  const ScalarPairKernel *kernel = b ? code.Operator(index)->ScalarPair() : nullptr;
  if (!kernel || kernel->truth) return false;
  GameVariable *target = AssignmentTarget(state, code.Name(next));
  GameData *held = target ? target->_value.GetData() : nullptr;
  GameDataScalar *updated = held == a ? a : held == b ? b : nullptr;
  if (!updated || updated->RefCounter() != 2) return false;
  updated->SetScalar(kernel->number(state, a->Value(), b->Value()));
  target->_readOnly = false;
  // The assignment ran last, as an error reported at the pass's end says.
  vm._current = InstructionRef(&code, next);
  vm._stack.DeleteLast();
  vm._stack.DeleteLast();
  return true;
}

// The number of the variable that instruction index reads, when it is
// found with a plain number, else null.
[[gnu::always_inline]] inline GameDataScalar *FoundNumber(GameState &state, const CompiledCode &code, int index)
{
  const VariableRead read = ReadVariable(state, code.Name(index));
  return read.outcome == VariableRead::Found && read.variable ? PlainScalar(read.variable->_value) : nullptr;
}

// A variable (instruction index) whose step is VariableUpdate, with the
// variable or constant, operator and assignment after it, as
// RunUpdateInPlace takes the operator and assignment once the two operands
// are pushed (`s = s + _i`): told without pushing them, the number that
// the assigned variable holds alone takes the result in place, with the
// operator as the running instruction for the kernel and the assignment
// after it. Only where the two pushes would have
// found room on the stack, so that the run holds the same memory. The
// count of instructions taken past the variable (3), 0 having done nothing.
[[gnu::always_inline]] inline int RunVariableUpdate(GameState &state, VMContext &vm, const CompiledCode &code,
                                                     int index, int base)
{
  if (vm.StackSize() != base || vm._stack.MaxSize() < base + 2 || vm._localOnly) return 0;
  GameDataScalar *a = FoundNumber(state, code, index);
  if (!a) return 0;
  const int right = index + 1, op = index + 2, next = index + 3;
  GameDataScalar *b = code.Kind(right) == InstructionKind::Const ? PlainScalar(code.Constant(right))
                                                                 : FoundNumber(state, code, right);
  const ScalarPairKernel *kernel = b ? code.Operator(op)->ScalarPair() : nullptr;
  if (!kernel || kernel->truth) return 0;
  GameVariable *target = AssignmentTarget(state, code.Name(next));
  GameData *held = target ? target->_value.GetData() : nullptr;
  GameDataScalar *updated = held == a ? a : held == b ? b : nullptr;
  // Pushed, each operand would hold one reference more: the variable's
  // number must be held by the variable alone, and only once pushed.
  if (!updated || a == b || updated->RefCounter() != 1) return 0;
  vm._current = InstructionRef(&code, op);
  updated->SetScalar(kernel->number(state, a->Value(), b->Value()));
  target->_readOnly = false;
  vm._current = InstructionRef(&code, next);
  return 3;
}

// Whether instruction i is a constant number that the next instruction, an
// operator that no assignment follows, may take as its right operand.
[[gnu::always_inline]] inline bool IsConstNumberOperand(const CompiledCode &code, int i)
{
  const int size = code.Size();
  return i + 1 < size && code.Kind(i) == InstructionKind::Const && code.Kind(i + 1) == InstructionKind::Operator &&
         (i + 2 == size || code.Kind(i + 2) != InstructionKind::Assignment) && PlainScalar(code.Constant(i));
}

// The kernels of a chain of constant right operands (see
// RunConstOperandChain) on value, from the constant at index on, with each
// operator as the running instruction in turn. The result goes to store: a
// comparison ends the chain with its bool (store(op, nullptr, truth)), else
// the last number does (store(op, &number, false)), op being the last
// operator run. The count of instructions taken past the constant; 0, having
// run no kernel and stored nothing, when the first operator has none.
template <class IsOperand, class Store>
[[gnu::always_inline]] inline int RunConstChainOn(GameState &state, VMContext &vm, const CompiledCode &code,
                                                  int index, float value, IsOperand isOperand, Store store)
{
  int at = index; // the constant whose operator runs next
  do
  {
    const int op = at + 1;
    const ScalarPairKernel *kernel = code.Operator(op)->ScalarPair();
    if (!kernel) break;
    const float b = static_cast<const GameDataScalar *>(code.Constant(at).GetData())->Value();
    vm._current = InstructionRef(&code, op);
    if (kernel->truth)
    {
      store(op, nullptr, kernel->truth(value, b));
      return op - index;
    }
    value = kernel->number(state, value, b);
    at = op + 1;
  } while (isOperand(at));
  if (at == index) return 0;
  store(at - 1, &value, false);
  return at - 1 - index;
}

// A constant number that the next instruction, an operator with a kernel,
// takes as its right operand over a plain number (`_j % 3`, `_n < 2`): the
// kernel runs on the two at once, the constant never pushed, with the
// operator as the running instruction (its errors are its own). Where
// another such constant and operator follow (`_j % 3 == 0`), the kernels
// run one after the other on the number between them, which no one sees
// and which is never made a value. The result takes the left operand's
// place as in RunScalarPair (the constants are never written). Not where
// an assignment follows an operator, which RunUpdateInPlace may take. The
// caller has found instruction index to be such a constant; isOperand(i)
// tells it of the instructions after. The count of instructions taken past
// the constant (the caller skips them), 0 having done nothing.
template <class IsOperand>
[[gnu::always_inline]] inline int RunConstOperandChain(GameState &state, VMContext &vm, const CompiledCode &code,
                                                       int index, int base, IsOperand isOperand)
{
  if (vm.StackSize() <= base) return 0;
  GameValue &left = vm._stack.Last();
  GameDataScalar *a = PlainScalar(left);
  if (!a) return 0;
  return RunConstChainOn(state, vm, code, index, a->Value(), isOperand, [&](int op, const float *number, bool truth) {
    if (number) StoreNumber(state, code, op, left, a, *number);
    else left = GameValue(truth);
  });
}

// RunConstOperandChain of any instruction, told by the instructions.
[[gnu::always_inline]] inline int RunConstOperand(GameState &state, VMContext &vm, const CompiledCode &code,
                                                  int index, int base)
{
  if (!IsConstNumberOperand(code, index)) return 0;
  return RunConstOperandChain(state, vm, code, index, base, [&](int i) { return IsConstNumberOperand(code, i); });
}

// Whether the code's steps take instruction i as a constant operand.
struct IsStepConstOperand
{
  const UnwatchedStep *steps;
  bool operator()(int i) const { return steps[i] == UnwatchedStep::ConstOperand; }
};

// RunConstOperandChain of a constant whose step is ConstOperand, told by
// the code's steps (CompiledCode::Steps).
[[gnu::always_inline]] inline int RunStepConstOperand(GameState &state, VMContext &vm, const CompiledCode &code,
                                                      int index, int base, const UnwatchedStep *steps)
{
  return RunConstOperandChain(state, vm, code, index, base, IsStepConstOperand{steps});
}

// A variable (instruction index) whose step is VariableOperand, read at
// once by the chain of constant operands after it (`_this < 2`, `_j % 3 ==
// 0`, `_n - 1`): when the variable is found with a plain number, the
// chain's kernels run on its number and only their result is pushed, in a
// new number (the variable keeps its own), as PushFoundVariable and
// RunStepConstOperand would leave it between them: the same value, the
// running instruction, errors and memory. The count of instructions taken
// past the variable, 0 having done nothing.
[[gnu::always_inline]] inline int RunVariableOperand(GameState &state, VMContext &vm, const CompiledCode &code,
                                                     int index, const UnwatchedStep *steps)
{
  const GameDataScalar *a = FoundNumber(state, code, index);
  if (!a || !code.Operator(index + 2)->ScalarPair()) return 0;
  // The place is made first, as the variable's push makes it.
  GameValue &slot = vm._stack[vm._stack.Add(GameValue())];
  return 1 + RunConstChainOn(state, vm, code, index + 1, a->Value(), IsStepConstOperand{steps},
                             [&](int op, const float *number, bool truth) {
                               if (!number) slot = GameValue(truth);
                               else CallBuiltin(state, code, op, slot,
                                                [&] { slot = GameValue(new GameDataScalar(*number)); });
                             });
}

// The operator instruction for every case but the one RunScalarPair takes:
// the row that the operand types choose, and the errors (gameInstruction.cpp).
bool ExecuteOperatorRow(GameState &state, VMContext &vm, const CompiledCode &code, int index);

// What RunCodeOperator did.
enum class CodeOperatorRun
{
  None,        // nothing: the operator runs on its own road
  Done,        // the operator's row
  DoneWithNext // the operator's row and the "then" after it
};

// An operator on a code value (its right operand) in a run that nothing
// watches, through its row's in-place kernel (then, call, else), as
// ExecuteOperatorRow runs it. An "else" on two codes whose next instruction
// is "then" on an if value and the pair (`if c then {a} else {b}`) runs
// with that "then": the code that the if value chooses gets its frame at
// once, as "then" would push it, and no pair is made; the stack is left as
// "then" leaves it, with "then" as the running instruction, and the caller
// skips it. A call in a run that no interrupt can suspend (interruptible
// false) goes to the number engine first (numberRun.h). None, having done
// nothing, for other operands or rows (gameInstruction.cpp).
CodeOperatorRun RunCodeOperator(GameState &state, VMContext &vm, const CompiledCode &code, int index, int base,
                                bool interruptible);

// An "if" on a plain bool whose next instructions are a constant code and
// "then" (`if c then {a}`), or two constant codes, "else" and "then" (`if c
// then {a} else {b}`), in a run that nothing watches: run together as
// RunCodeOperator runs "else" and "then", the if value, the codes and the
// pair never pushed or made, with the "then" as the running instruction.
// The number of instructions taken after the "if", which the caller skips;
// 0, having done nothing, for other operands, instructions or rows
// (gameInstruction.cpp). In a run that no interrupt can suspend, the chosen
// body may run at once without a frame (RunDeferredBody); the frame event,
// when there is one, is its frame's push or what it left.
int RunIfThen(GameState &state, VMContext &vm, const CompiledCode &code, int index, int base, bool interruptible);

// Pushes the value of the variable instruction's variable when it is found
// with one (false, having done nothing, otherwise). It only adds a
// reference: it fails at nothing, leaves no frame event and changes no
// machine setting.
[[gnu::always_inline]] inline bool PushFoundVariable(GameState &state, VMContext &vm, const CompiledCode &code,
                                                     int index)
{
  const VariableRead read = ReadVariable(state, code.Name(index));
  if (read.outcome != VariableRead::Found || !read.variable) return false;
  const GameValue &value = read.variable->_value;
  if (!vm._undefinedIsNil && (value.IsEmpty() || value.IsNil())) return false;
  vm.Push(value);
  return true;
}

// The operator instruction of a frame whose values begin at base.
[[gnu::always_inline]] inline bool RunOperator(GameState &state, VMContext &vm, const CompiledCode &code, int index,
                                               int base)
{
  const int size = vm.StackSize();
  if (size < base + 2 || !RunScalarPair(state, code, index, *code.Operator(index), &vm._stack[size - 2]))
    return ExecuteOperatorRow(state, vm, code, index);
  vm.CutStack(size - 1);
  return false;
}

// The function instruction of a frame whose values begin at base: a plain
// number or bool through its row's kernel here (an "if" of a comparison
// mostly), everything else in ExecuteFunction.
[[gnu::always_inline]] inline bool RunFunction(GameState &state, VMContext &vm, const CompiledCode &code, int index,
                                               int base)
{
  const int size = vm.StackSize();
  if (size > base)
  {
    const GameFunctionGroup &group = *code.Function(index);
    GameValue &arg = vm._stack[size - 1];
    if (RunBoolArg(group, arg) || RunScalarArg(state, code, index, group, arg)) return false;
  }
  return ExecuteFunction(state, vm, code, index);
}

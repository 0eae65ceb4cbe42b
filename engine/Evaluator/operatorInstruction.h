#pragma once
// The operator instruction, whose commonest case (two plain numbers through
// their row's kernel) the run loop runs inline.
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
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

// The operator instruction for every case but the one RunScalarPair takes:
// the row that the operand types choose, and the errors (gameInstruction.cpp).
bool ExecuteOperatorRow(GameState &state, VMContext &vm, const CompiledCode &code, int index);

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

#pragma once
// What the finishing rows of the control constructs share: the running
// machine, and frames pushed on it with their stack base at the row's first
// operand, so that the frame's result later takes the row's place.
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include <type_traits>

// Operands of a function row and of an operator row.
constexpr int FunctionOperands = 1;
constexpr int OperatorOperands = 2;

// Makes a "data" frame running code on top of vm, the running machine, with
// its stack base at the row's first operand, and pushes it; null when the
// machine refused it. Inline: every call and every chosen body.
[[gnu::always_inline]] inline CallStackItemData *PushDataFrame(GameState &state, VMContext &vm, int operands,
                                                               const RString &debugName, GameDataCode *code)
{
  CallStackItemData *frame =
    CallStackItemData::Make(FrameOrigin::OnTopOf(vm, vm.StackSize() - operands, state), debugName, code);
  return vm.PushFrame(state, frame) ? frame : nullptr;
}

// Makes a frame on top of the running machine, with its stack base at the
// row's first operand and the given arguments after its origin, and pushes
// it; null when there is no machine or it refused the frame.
template <class Frame, class... Args>
Frame *PushFlowFrame(GameState &state, int operands, Args &&...args)
{
  VMContext *vm = state.GetVMContext();
  if (!vm) return nullptr;
  if constexpr (std::is_same_v<Frame, CallStackItemData>)
    return PushDataFrame(state, *vm, operands, std::forward<Args>(args)...);
  else
  {
    Frame *frame = new Frame(FrameOrigin::OnTopOf(*vm, vm->StackSize() - operands, state), std::forward<Args>(args)...);
    return vm->PushFrame(state, frame) ? frame : nullptr;
  }
}

// The debug name of a call's frame, and the name of its arguments.
extern const RString CallBodyName;
extern const Ref<VarName> ArgumentsName;

// The work of the call row on vm, the running machine: pushes the frame of
// code with its stack base at args, the first of the row's two operands on
// top of the value stack, and moves args into its "_this". Inline: the run
// loop calls without the row's kernel.
[[gnu::always_inline]] inline void FlowCallOn(GameState &state, VMContext &vm, GameValue &args, GameDataCode *code)
{
  if (CallStackItemData *frame = PushDataFrame(state, vm, OperatorOperands, CallBodyName, code))
    frame->_vars.BindFirst(*ArgumentsName, std::move(args), true);
}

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

// Makes a frame on top of the running machine, with its stack base at the
// row's first operand and the given arguments after its origin, and pushes
// it; null when there is no machine or it refused the frame.
template <class Frame, class... Args>
Frame *PushFlowFrame(GameState &state, int operands, Args &&...args)
{
  VMContext *vm = state.GetVMContext();
  if (!vm) return nullptr;
  const FrameOrigin origin = FrameOrigin::OnTopOf(*vm, vm->StackSize() - operands, state);
  Frame *frame;
  if constexpr (std::is_same_v<Frame, CallStackItemData>) frame = Frame::Make(origin, std::forward<Args>(args)...);
  else frame = new Frame(origin, std::forward<Args>(args)...);
  return vm->PushFrame(state, frame) ? frame : nullptr;
}

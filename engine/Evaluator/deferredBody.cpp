#include "engine/Evaluator/deferredBody.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "engine/Evaluator/operatorInstruction.h"

namespace
{
// Whether an instruction of the code takes the body's frame whatever its
// operands are (RunUnseen takes none of these).
bool TakesItsFrame(const CompiledCode &code)
{
  for (int i = 0; i < code.Size(); ++i)
    switch (code.Kind(i))
    {
    case InstructionKind::Operator:
      if (!code.Operator(i)->ScalarPair()) return true;
      break;
    case InstructionKind::Function:
    {
      const GameFunctionGroup &group = *code.Function(i);
      const BoolKernel *kernel = group.BoolArg();
      if (kernel ? kernel->value == FlowIfKernel.value : !group.ScalarArg()) return true;
      break;
    }
    case InstructionKind::Assignment:
      if ((code.Flags(i) & AssignLocal) || code.Name(i).IsLocal()) return true;
      break;
    case InstructionKind::Array: return true;
    default: break;
    }
  return false;
}
} // namespace

bool FindBodyRoad(const GameDataCode &body)
{
  const CompiledCode *code = body.GetCode().Code();
  const bool unseen = !code || !TakesItsFrame(*code);
  body.SetBodyRoad(unseen ? 1 : -1);
  return unseen;
}

bool MayDeferFrame(const GameState &state, const VMContext &vm)
{
  const GameEvaluator *context = state.GetContext();
  const int depth = vm._callStack.Size();
  return vm.MayReuseFrames() && depth < MaxCallStackDepth && depth < vm._callStack.MaxSize() &&
         state.ContextFitsKept() && CallStackItemData::HasKept() && context && context->IsClean();
}

namespace
{
// Pushes the body's frame, made as "then" would have made it, at position
// ip. With takeError, an error that the running context recorded since the
// body began (it was clean then) goes to the frame's own context, where the
// body's instructions would have recorded it.
void PushBodyFrame(GameState &state, VMContext &vm, const DeferredBody &body, int ip, bool takeError)
{
  CallStackItemData *frame =
    CallStackItemData::MakeCharged(FrameOrigin::OnTopOf(vm, body.base, state), *body.name, body.code);
  frame->_ip = ip;
  GameEvaluator &running = *state.GetContext();
  if (takeError && running._error != EvalOK)
  {
    GameEvaluator &own = frame->_context;
    own._error = running._error;
    own._errorText = std::move(running._errorText);
    own._errorPosition = running._errorPosition;
    running.Clear();
  }
  // Within the depth limit and the call stack's room: MayDeferBody found
  // them so, and nothing was pushed since.
  vm.PushFrame(state, frame);
}

// Runs the instruction at ip, moving ip past it and the instructions it
// takes too, as the body's frame would run it in a run that nothing
// watches, where the instruction can see nothing of the frame: it reads and
// changes only values and variables that are there already, fails at
// nothing (an error that a kernel records goes to the running context),
// leaves no frame event and changes no machine setting. False, having done
// nothing, for every other instruction or case.
[[gnu::always_inline]] inline bool RunUnseen(GameState &state, VMContext &vm, const CompiledCode &code, int &ip,
                                             int base)
{
  const int index = ip;
  vm._current = InstructionRef(&code, index);
  switch (code.Kind(index))
  {
  case InstructionKind::Const:
  {
    // Without memory for the steps the constant waits for its operator.
    const UnwatchedStep *steps = code.Steps();
    if (const int taken = steps && steps[index] == UnwatchedStep::ConstOperand
                            ? RunStepConstOperand(state, vm, code, index, base, steps)
                            : 0)
      ip += taken;
    else vm._stack.Add(code.Constant(index));
    ++ip;
    return true;
  }
  case InstructionKind::Variable:
    if (!PushFoundVariable(state, vm, code, index)) return false;
    ++ip;
    return true;
  case InstructionKind::Operator:
  {
    if (RunUpdateInPlace(state, vm, code, index, base))
    {
      ip += 2;
      return true;
    }
    const int size = vm.StackSize();
    if (size < base + 2 || !RunScalarPair(state, code, index, *code.Operator(index), &vm._stack[size - 2]))
      return false;
    vm.CutStack(size - 1);
    ++ip;
    return true;
  }
  case InstructionKind::Function:
  {
    const int size = vm.StackSize();
    if (size <= base) return false;
    const GameFunctionGroup &group = *code.Function(index);
    // An "if" runs on its own road, with the "then" after it.
    const BoolKernel *kernel = group.BoolArg();
    if (kernel && kernel->value == FlowIfKernel.value) return false;
    GameValue &arg = vm._stack[size - 1];
    if (!RunBoolArg(group, arg) && !RunScalarArg(state, code, index, group, arg)) return false;
    ++ip;
    return true;
  }
  case InstructionKind::Assignment:
  {
    // A global name assigned as global (a local one could add a variable to
    // the body's scope), of a value that nothing else holds (no copy made).
    if (vm.StackSize() != base + 1 || vm._localOnly || (code.Flags(index) & AssignLocal) ||
        code.Name(index).IsLocal() || !state.GetGlobalVariables())
      return false;
    const GameValue &top = vm._stack.Last();
    if (!top.IsEmpty() && top.GetData()->RefCounter() > 1) return false;
    AssignVariable(state, code.Name(index), vm.Pop(), false);
    ++ip;
    return true;
  }
  case InstructionKind::NewExpression:
  {
    // The run cannot be interrupted here (MayDeferBody's caller).
    const int above = vm.StackSize() - base;
    if (above > 1) return false;
    if (above == 1) vm._stack.DeleteLast();
    ++ip;
    return true;
  }
  case InstructionKind::Array: return false;
  }
  return false;
}
} // namespace

void RunDeferredBody(GameState &state, VMContext &vm, const DeferredBody &body)
{
  const CompiledCode *code = body.code->GetCode().Code();
  const int size = code ? code->Size() : 0;
  int ip = 0;
  try
  {
    while (ip < size)
      if (!RunUnseen(state, vm, *code, ip, body.base))
      {
        PushBodyFrame(state, vm, body, ip, true);
        return;
      }
  }
  catch (...)
  {
    // Memory ran out in an instruction: the run ends there with the body's
    // frame on the call stack, past the instruction, as its frame's run
    // would have left it (with no frame event). The run records the error
    // in the running context (the frame's would have handed it there).
    const bool event = vm._frameEvent;
    PushBodyFrame(state, vm, body, ip + 1, false);
    vm._frameEvent = event;
    throw;
  }
  // As the frame's end: the running instruction's code is kept, the charge
  // given back.
  vm.HoldCurrent();
  CallStackItemData::ReleaseKept();
}

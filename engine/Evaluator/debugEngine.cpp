/*
 * Decides before each instruction of a debugged run whether to stop, waits while the machine is
 * paused, and then turns a requested step into a depth limit that later calls test.
 */
#include "engine/Evaluator/debugEngine.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/appFrame.h"

namespace
{
DebugEngineFunctions defaultDebugEngineFunctions;
}

DebugEngineFunctions *DebugEngineFunctionsHook = &defaultDebugEngineFunctions;

bool DebugBeforeInstruction(GameState &state, VMContext &vm, IDebugScript *debug, InstructionRef instruction,
                            int top)
{
  vm._lastInstruction = instruction.Position();
  CallStackItem *frame = vm._callStack[top];
  frame->_debugFile = vm._lastInstruction.File();
  frame->_debugLine = vm._lastInstruction.Line();

  if (const int breakpoint = instruction.code->BreakpointAt(instruction.index))
    DebugEngineFunctionsHook->OnBreakpoint(debug, breakpoint);
  else if (vm._debugState == DebugStepping && top <= vm._stepDepth && instruction.IsStepPoint(vm._stepKind))
    DebugEngineFunctionsHook->OnStepDone(debug);

  // The state is read again after each pump, so the pause lasts until it changes or the pump
  // returns false.
  while (vm._debugState == DebugPaused)
  {
    if (!DebugEngineFunctionsHook->PumpMessages(debug))
    {
      vm._debugState = DebugRunning;
      LogError("Debugger detached while the evaluation was paused");
      state.SetError(EvalGen);
      return false;
    }
  }

  if (vm._debugState == DebugStepRequested)
  {
    vm._debugState = DebugStepping;
    switch (vm._stepMode)
    {
    // Depth is a frame index: from frame 3, into allows a stop at any depth, over at 3 or below,
    // out at 2 or below.
    case DebugStepInto: vm._stepDepth = INT_MAX; break;
    case DebugStepOver: vm._stepDepth = top; break;
    default: vm._stepDepth = top - 1; break;
    }
  }
  return true;
}

#pragma once
#include <climits>

struct InstructionRef;
class GameState;
class VMContext;

// The handle of a debugged run: what a host debugger hands to
// VMContext::Run. A run without a handle is not debugged.
class IDebugScript
{
public:
  virtual ~IDebugScript() = default;
  virtual void AttachScript() {}
  virtual void DetachScript() {}
};

// Debugger states of a machine.
enum DebugState
{
  DebugRunning = 0,
  DebugPaused = 4,
  DebugStepRequested = 5,
  DebugStepping = 6,
};

// Step modes.
enum DebugStepMode
{
  DebugStepInto = 0,
  DebugStepOver = 1,
  DebugStepOut = 2,
};

// How the machine reports to a host debugger. The default object does
// nothing, so that a run with a handle but no host goes on as without one.
class DebugEngineFunctions
{
public:
  virtual ~DebugEngineFunctions() = default;
  virtual void OnScriptCreated(IDebugScript *) {}
  virtual void OnScriptDestroyed(IDebugScript *) {}
  virtual void AttachScript(IDebugScript *script) { script->AttachScript(); }
  virtual void DetachScript(IDebugScript *script) { script->DetachScript(); }
  virtual void OnScriptEntered(IDebugScript *) {}
  virtual void OnBreakpoint(IDebugScript *, int /*breakpointId*/) {}
  virtual void OnStepDone(IDebugScript *) {}
  // Serves the host's windows while a run is paused; false when no host is
  // attached any more, which ends the pause with an error.
  virtual bool PumpMessages(IDebugScript *) { return false; }
};

// Points at the default object unless a host installs its own.
extern DebugEngineFunctions *DebugEngineFunctionsHook;

// The debugger's steps before an instruction of frame index top runs:
// position, breakpoint or step stop, pause loop, step start. False when the
// pause ended because the host detached; the error is recorded then.
bool DebugBeforeInstruction(GameState &state, VMContext &vm, IDebugScript *debug, InstructionRef instruction,
                            int top);

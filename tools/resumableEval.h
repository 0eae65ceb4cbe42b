#pragma once
// A run of a script text that is suspended every N statements: each time
// the machine's language state is saved through the archive, the machine is
// dropped, and a fresh machine loads the state and runs on. Whatever the
// script gives must be what one uninterrupted run gives; morwick-eval's
// --resume-every mode uses it to check that saving and loading keep a run.
#include "engine/Evaluator/frameSerialize.h"
#include "engine/Evaluator/gameState.h"
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include <memory>

// Asks for a suspension at every Nth statement boundary.
class EveryNStatements : public IEvalInterrupt
{
  int _every, _left;

public:
  // Set when the last suspension was this one's, not the script's own.
  bool fired = false;

  explicit EveryNStatements(int every) : _every(every), _left(every) {}
  bool IsInterrupted() override
  {
    if (--_left > 0) return false;
    _left = _every;
    fired = true;
    return true;
  }
};

// A script may suspend itself (a waitUntil whose condition stays false, a
// while that keeps running): it is resumed as a host would resume it, up to
// this many times.
constexpr int MaxScriptSuspensions = 100;

// The outcome of a resumable run: its value (the empty value after an
// error), the archive's status when a saved state did not load, and whether
// the script was still suspended after MaxScriptSuspensions resumptions.
struct ResumableResult
{
  GameValue value;
  int loadStatus = 0;
  bool stillSuspended = false;
};

// Runs text in the default namespace of state as an evaluation does; the
// error is left in state's context.
inline ResumableResult EvaluateResumable(GameState &state, const char *text, int every)
{
  ResumableResult result;
  EveryNStatements interrupt(every);
  auto vm = std::make_unique<VMContext>();
  vm->_doc = SourceDoc(RString(), RString(text));
  vm->_canSuspend = true;
  state.SetError(EvalOK);
  // The default namespace stays bound through compiles, runs and loads.
  GameDataNamespace *previousGlobals = state.SetGlobalVariables(&DefaultNamespace);
  vm->PushFrame(state, new CallStackItemSimple(&DefaultNamespace, FrameOrigin::Bottom(state),
                                               ExpressionEvaluationName, vm->_doc, true));
  bool finished = state.GetLastError() != EvalOK; // the compiler has shown its error
  int scriptSuspensions = 0;
  while (!finished)
  {
    interrupt.fired = false;
    VMContext *previous = state.SetVMContext(vm.get(), &vm->_lastInstruction);
    finished = vm->Run(state, 0, nullptr, interrupt);
    state.SetVMContext(previous, nullptr);
    if (finished) break;
    if (!interrupt.fired && ++scriptSuspensions > MaxScriptSuspensions)
    {
      result.stillSuspended = true;
      break;
    }
    // The first error of the run so far belongs to the evaluation context,
    // which the saved state does not hold and which the load's compiles
    // reset: it is kept here, as the context outlives the machine.
    GameEvaluator &context = *state.GetContext();
    const EvalError error = context._error;
    const RString errorText = context._errorText;
    const SourceDocPos errorPosition = context._errorPosition;
    ParamFile file;
    auto root = [&] { return new ParamClassEntry(ParamEntryHandle(&file, &file)); };
    {
      ParamArchiveSaveEntry save(root(), 1, &state);
      result.loadStatus = vm->Serialize(save);
    }
    vm->ClearFrames(state);
    vm = std::make_unique<VMContext>();
    if (result.loadStatus == 0) result.loadStatus = LoadVMContext(state, *vm, root(), root());
    if (result.loadStatus != 0) break;
    context._error = error;
    context._errorText = errorText;
    context._errorPosition = errorPosition;
  }
  if (finished && state.GetLastError() == EvalOK)
  {
    if (vm->_stack.Size() == 1) result.value = vm->_stack[0];
    else if (vm->_stack.Size() > 1) state.SetErrorAt(vm->LastPosition(), EvalGen);
  }
  state.ShowError();
  vm->ClearFrames(state);
  state.SetGlobalVariables(previousGlobals);
  return result;
}

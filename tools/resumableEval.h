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
  explicit EveryNStatements(int every) : _every(every), _left(every) {}
  bool IsInterrupted() override
  {
    if (--_left > 0) return false;
    _left = _every;
    return true;
  }
};

// The outcome of a resumable run: its value (the empty value after an
// error) and, when a saved state did not load, the archive's status.
struct ResumableResult
{
  GameValue value;
  int loadStatus = 0;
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
  while (!finished)
  {
    VMContext *previous = state.SetVMContext(vm.get(), &vm->_lastInstruction);
    finished = vm->Run(state, 0, nullptr, interrupt);
    state.SetVMContext(previous, nullptr);
    if (finished) break;
    ParamFile file;
    {
      ParamArchiveSaveEntry save(new ParamClassEntry(ParamEntryHandle(&file, &file)), 1, &state);
      result.loadStatus = vm->Serialize(save);
    }
    vm->ClearFrames(state);
    vm = std::make_unique<VMContext>();
    if (result.loadStatus == 0)
      result.loadStatus = LoadVMContext(state, *vm, new ParamClassEntry(ParamEntryHandle(&file, &file)),
                                        new ParamClassEntry(ParamEntryHandle(&file, &file)));
    if (result.loadStatus != 0) break;
  }
  if (finished && result.loadStatus == 0 && state.GetLastError() == EvalOK)
  {
    if (vm->_stack.Size() == 1) result.value = vm->_stack[0];
    else if (vm->_stack.Size() > 1) state.SetErrorAt(vm->LastPosition(), EvalGen);
  }
  state.ShowError();
  vm->ClearFrames(state);
  state.SetGlobalVariables(previousGlobals);
  return result;
}

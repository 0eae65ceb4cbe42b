// Loads arbitrary config text as a saved language state: a machine with its
// frames and values in both loading passes, then resumes it, and loads the
// text as a single value and a variable scope too. Any input must end in a
// result or an archive error, without a crash or a hang.
#include "engine/Evaluator/frameSerialize.h"
#include "engine/Evaluator/gameSerialize.h"
#include "engine/Evaluator/gameState.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/preprocessedStream.h"
#include "tests/evaluator/testRows.h"
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static GameState *state = [] {
    auto *s = new GameState;
    RegisterTestRows(*s);
    return s;
  }();
  ParamFile file;
  auto *source = new QIStrStream(data, static_cast<int>(size));
  QIPreprocessedStream in(source);
  if (file.Parse(in) != LSNoError) return 0;
  auto root = [&] { return new ParamClassEntry(ParamEntryHandle(&file, &file)); };
  {
    VMContext vm;
    if (LoadVMContext(*state, vm, root(), root()) == 0)
    {
      // Resume the loaded run a bounded number of times.
      EvalDoNotInterrupt never;
      GameDataNamespace *globals = state->SetGlobalVariables(&DefaultNamespace);
      VMContext *previous = state->SetVMContext(&vm, &vm._lastInstruction);
      for (int i = 0; i < 4 && !vm.Run(*state, 0, nullptr, never); ++i) {}
      vm.ClearFrames(*state);
      state->SetVMContext(previous, nullptr);
      state->SetGlobalVariables(globals);
    }
    else vm.ClearFrames(*state);
  }
  {
    ParamArchiveLoadEntry ar(root(), state);
    GameValue value;
    SerializeGameValue(ar, "v", value, 1);
    GameVarSpace space;
    SerializeVarSpace(ar, space);
  }
  file.Clear();
  state->VarResetGlobals();
  if (state->GetContextDepth() != 1 || state->GetGlobalVariables() || state->GetVMContext()) __builtin_trap();
  return 0;
}

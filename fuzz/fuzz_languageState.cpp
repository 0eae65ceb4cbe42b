// Loads arbitrary config text as a saved language state: a machine with its
// frames and values in both loading passes, then resumes it under small
// limits, and loads the text as a single value and a variable scope too.
// Any input must end in a result or an archive error, without a crash or a
// hang. At start it adds a saved suspended run to the corpus folder, so that
// the inputs reach the frames' resumption.
#include "engine/Evaluator/frameSerialize.h"
#include "engine/Evaluator/gameSerialize.h"
#include "engine/Evaluator/gameState.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/preprocessedStream.h"
#include "tests/evaluator/testRows.h"
#include <cstdint>
#include <filesystem>
#include <string>

namespace
{
GameState &State()
{
  static GameState *state = [] {
    auto *s = new GameState;
    RegisterTestRows(*s);
    s->SetMaxLoopPasses(1000);
    return s;
  }();
  return *state;
}

// Resumes a machine up to runs times within a bounded number of
// instructions, bound as the running machine in the default namespace;
// then, when asked, drops its frames before the bindings come back (a frame
// that binds a namespace restores its own binding first). True when the run
// finished.
bool Resume(GameState &state, VMContext &vm, int runs, bool clear)
{
  EvalDoNotInterrupt never;
  GameDataNamespace *globals = state.SetGlobalVariables(&DefaultNamespace);
  VMContext *previous = state.SetVMContext(&vm, &vm._lastInstruction);
  state.SetInstructionBudget(100000);
  bool finished = false;
  for (int i = 0; i < runs && !finished; ++i) finished = vm.Run(state, 0, nullptr, never);
  state.SetInstructionBudget(-1);
  if (clear) vm.ClearFrames(state);
  state.SetVMContext(previous, nullptr);
  state.SetGlobalVariables(globals);
  return finished;
}

// Saves a run suspended in waitUntil inside a loop, a try and a call.
void WriteSuspendedRun(GameState &state, const std::string &path)
{
  VMContext vm;
  vm._doc = SourceDoc(RString(), RString("call {_s = 0; try {{_k = 0; waitUntil {_k = _k + 1; _k == 2}; "
                                         "_s = _s + _x} forEach [1, 2]} catch {}; _s}"));
  vm._canSuspend = true;
  vm.PushFrame(state, new CallStackItemSimple(&DefaultNamespace, nullptr, nullptr, 0, state, "Expression evaluation",
                                              vm._doc, true));
  if (!Resume(state, vm, 1, false))
  {
    ParamFile file;
    file.SetName(RStringB("state.cpp"));
    ParamArchiveSaveEntry ar(new ParamClassEntry(ParamEntryHandle(&file, &file)), 1, &state);
    if (vm.Serialize(ar) == 0) file.Save(path.c_str());
    file.Clear();
  }
  vm.ClearFrames(state);
  state.SetError(EvalOK);
  state.VarResetGlobals();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  // The first argument that names a folder is the corpus.
  for (int i = 1; i < *argc; ++i)
  {
    std::error_code error;
    const char *arg = (*argv)[i];
    if (arg[0] == '-' || !std::filesystem::is_directory(arg, error)) continue;
    std::string seed = std::string(arg) + "/seed-suspended-run";
    if (!std::filesystem::exists(seed, error)) WriteSuspendedRun(State(), seed);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  GameState *state = &State();
  ParamFile file;
  auto *source = new QIStrStream(data, static_cast<int>(size));
  QIPreprocessedStream in(source);
  if (file.Parse(in) != LSNoError) return 0;
  auto root = [&] { return new ParamClassEntry(ParamEntryHandle(&file, &file)); };
  {
    VMContext vm;
    if (LoadVMContext(*state, vm, root(), root()) == 0) Resume(*state, vm, 4, true);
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

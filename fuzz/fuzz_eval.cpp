// Compiles and runs arbitrary script text, with rows for the control
// structures, under the engine's limits: any input must end in a result or
// an error, without a crash or a hang.
#include "engine/Evaluator/gameState.h"
#include "tests/evaluator/testRows.h"
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static GameState *state = [] {
    auto *s = new BareGameState;
    RegisterTestRows(*s);
    // Small limits of its own, so that every input ends quickly.
    s->SetMaxLoopPasses(10000);
    s->SetMemoryBudget(256LL << 20);
    return s;
  }();
  std::string text(reinterpret_cast<const char *>(data), size);
  // The budget covers both runs of the text.
  state->SetInstructionBudget(400000);
  state->EvaluateMultiple(text.c_str());
  // The same text compiled once and run as code.
  Ref<GameDataCode> code = state->CompileCode(text.c_str(), nullptr);
  if (code && code->IsCompiled()) state->EvaluateCode(*code);
  state->VarResetGlobals();
  state->SetInstructionBudget(-1);
  if (state->GetContextDepth() != 1 || state->GetGlobalVariables() || state->GetVMContext()) __builtin_trap();
  return 0;
}

// Evaluates arbitrary text as statements of the expression language, in the
// program's engine and its default namespace. Every error must end in an
// error code: no crash, no hang, no unbounded recursion.
#include "engine/Evaluator/gameState.h"
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // Script text is a C string: it ends at the first NUL.
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(strlen(text.c_str()));
  // Small limits of its own, so that every input ends quickly.
  GlobalGameState.SetInstructionBudget(200000);
  GlobalGameState.SetMaxLoopPasses(10000);
  GlobalGameState.EvaluateMultiple(text.c_str());
  // Each input starts from a clean engine.
  GlobalGameState.SetInstructionBudget(-1);
  GlobalGameState.SetError(EvalOK);
  GlobalGameState.VarResetGlobals();
  return 0;
}

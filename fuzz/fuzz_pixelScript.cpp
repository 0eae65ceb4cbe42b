// Runs arbitrary script text as a 4 x 4 procedural texture under the
// per-pixel evaluation budget, and then as a filter of that texture: any
// input must end in pixels or an error, without a crash or a hang.
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureProcedural.h"
#include "img/Procedural/pictureScript.h"
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // Failing scripts write their error lines; run with -close_fd_mask=2 to
  // keep them out of the fuzzer's output.
  RegisterPictureScript();
  std::string text(reinterpret_cast<const char *>(data), size);
  ProceduralOptions options;
  options.budget = 20000;
  Picture picture;
  if (picture.CreateProcedural(4, 4, text.c_str(), nullptr, nullptr, options) == 0)
    picture.ApplyProceduralFilter(text.c_str(), nullptr, nullptr, options);
  GameState &state = GlobalGameState;
  if (state.GetContextDepth() != 1 || state.GetGlobalVariables() || state.GetVMContext() ||
      state.GetInstructionBudget() != -1)
    __builtin_trap();
  return 0;
}

#include "img/Procedural/pictureScript.h"
#include "engine/Evaluator/gameState.h"
#include "img/Procedural/pictureScriptBuiltins.h"
#include "img/Procedural/pictureScriptTypes.h"

namespace
{
void RegisterPictureRows(GameState &state)
{
  state.NewType(&GameTypePictureRecord);
  state.NewType(&GameTypeColorRecord);
  for (const GameFunction &row : PictureFunctionTable()) state.NewFunction(row);
  for (const GameOperator &row : PictureOperatorTable()) state.NewOperator(row);
}
} // namespace

void RegisterPictureScript()
{
  static bool registered = false;
  if (registered) return;
  registered = true;
  // With the core language: loading the converter's config asks for the
  // rows, but only a script needs them.
  GlobalGameState.RegisterAfterCore(RegisterPictureRows);
}

#include "img/Procedural/pictureScript.h"
#include "engine/Evaluator/gameState.h"
#include "img/Procedural/pictureScriptBuiltins.h"
#include "img/Procedural/pictureScriptTypes.h"

void RegisterPictureScript()
{
  static bool registered = false;
  if (registered) return;
  registered = true;
  GameState &state = GlobalGameState;
  state.NewType(&GameTypePictureRecord);
  state.NewType(&GameTypeColorRecord);
  for (const GameFunction &row : PictureFunctionTable()) state.NewFunction(row);
  for (const GameOperator &row : PictureOperatorTable()) state.NewOperator(row);
}

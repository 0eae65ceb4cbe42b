/*
 * Hands the picture types, then the function and operator tables, to the one global expression
 * state.
 */
#include "img/Picture/pictureScript.h"
#include "engine/Evaluator/gameState.h"
#include "img/Picture/pictureScriptBuiltins.h"
#include "img/Picture/pictureScriptTypes.h"

void RegisterPictureScript()
{
  static bool registered = false;
  if (registered) return;
  // Set before the work, so later calls return at once.
  registered = true;
  GameState &state = GlobalGameState;
  state.NewType(&GameTypePictureRecord);
  state.NewType(&GameTypeColorRecord);
  for (const GameFunction &row : PictureFunctionTable()) state.NewFunction(row);
  for (const GameOperator &row : PictureOperatorTable()) state.NewOperator(row);
}

#include "engine/Evaluator/gameState.h"

void GameState::Init()
{
  _typeList.Clear();
  RegisterCoreTypes(*this);
}

#include "engine/Evaluator/gameState.h"

void GameState::Init()
{
  _typeList.Clear();
  RegisterCoreTypes(*this);
  // The tables of built-ins register here, in their order: functions,
  // operators, nulars. Then the frame kinds.
  ResetTables();
}

#include "engine/Evaluator/gameState.h"

void GameState::Init()
{
  _typeList.Clear();
  RegisterCoreTypes(*this);
  // Empties the tables of built-ins and takes the frame kinds; the core
  // tables register after it, in their order: functions, operators, nulars.
  ResetTables();
}

#include "engine/Evaluator/coreTables.h"
#include "engine/Evaluator/gameState.h"

void GameState::Init()
{
  _typeList.Clear();
  RegisterCoreTypes(*this);
  ResetTables();
  for (const GameFunction &row : CoreFunctionTable) NewFunction(row);
  for (const GameOperator &row : CoreOperatorTable) NewOperator(row);
  for (const GameNular &row : CoreNularTable) NewNularOperator(row);
}

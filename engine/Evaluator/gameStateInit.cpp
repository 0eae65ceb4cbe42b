#include "engine/Evaluator/coreTables.h"
#include "engine/Evaluator/gameState.h"

void GameState::Init()
{
  _coreRegistered = true;
  _typeList.Clear();
  RegisterCoreTypes(*this);
  // Empties the tables of built-ins and takes the frame kinds; the core
  // tables register after it, in their order: functions, operators, nulars.
  ResetTables();
  for (const GameFunction &row : CoreFunctionTable()) NewFunction(row);
  for (const GameOperator &row : CoreOperatorTable()) NewOperator(row);
  for (const GameNular &row : CoreNularTable()) NewNularOperator(row);
  AutoArray<void (*)(GameState &)> waiting;
  waiting.Swap(_afterCore);
  for (void (*registration)(GameState &) : waiting) registration(*this);
}

void GameState::RegisterAfterCore(void (*registration)(GameState &))
{
  if (_coreRegistered)
    registration(*this);
  else
    _afterCore.Add(registration);
}

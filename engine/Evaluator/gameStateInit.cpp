#include "engine/Evaluator/coreTables.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/Memory/memoryBudget.h"
#include <new>

void GameState::Init()
{
  // The core belongs to the engine, not to the evaluation that happens to use
  // it first: it is charged to no budget. When memory runs out part-way,
  // nothing stays registered and the next use starts again from the start.
  MemoryBudgetPause uncharged;
  AutoArray<void (*)(GameState &)> waiting;
  waiting.Swap(_afterCore);
  _coreRegistered = true;
  try
  {
    _typeList.Clear();
    RegisterCoreTypes(*this);
    // Empties the tables of built-ins and takes the frame kinds; the core
    // tables register after it, in their order: functions, operators, nulars.
    ResetTables();
    for (const GameFunction &row : CoreFunctionTable()) NewFunction(row);
    for (const GameOperator &row : CoreOperatorTable()) NewOperator(row);
    for (const GameNular &row : CoreNularTable()) NewNularOperator(row);
    for (void (*registration)(GameState &) : waiting) registration(*this);
  }
  catch (const std::bad_alloc &)
  {
    _typeList.Clear();
    _functions.Reset();
    _operators.Reset();
    _nulars.Reset();
    _callStackFactories.Clear();
    _afterCore.Swap(waiting);
    _coreRegistered = false;
    throw;
  }
}

void GameState::RegisterAfterCore(void (*registration)(GameState &))
{
  if (_coreRegistered)
    registration(*this);
  else
    _afterCore.Add(registration);
}

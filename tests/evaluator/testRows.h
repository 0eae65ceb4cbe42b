#pragma once
// A small set of built-in rows, registered through the engine's registration
// calls, for testing the compiler and the machine on their own.
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// How often the "+" callbacks ran (the nil rule must not call them).
extern int TestPlusCalls;

void RegisterTestRows(GameState &state);

// An engine without the core rows, so that tests of the compiler and the
// machine see only the rows they register.
class BareGameState : public GameState
{
public:
  BareGameState() { ResetTables(); }
};

// An engine of its own with the test rows; checks on tear-down that every
// evaluation left the context stack at its outermost context and no
// namespace bound, and empties the default namespace.
class EngineTest : public ::testing::Test
{
protected:
  BareGameState state;

  EngineTest();
  void TearDown() override;

  // Evaluates statements and returns the result's text ("<null>" for none).
  std::string Run(const char *text);
  std::string Error() const { return EvalErrorName(state.GetLastError()); }
  int ErrorPos() const { return state.GetContext()->_errorPosition._pos; }
  GameValue Global(const char *name) { return state.VarGet(name); }
};

// The instructions of a list as their debug names.
std::vector<std::string> Listing(const GameInstructionList &list);

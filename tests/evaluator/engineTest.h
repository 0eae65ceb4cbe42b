#pragma once
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include "tests/evaluator/testRows.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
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

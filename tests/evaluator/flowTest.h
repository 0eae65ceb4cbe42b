#pragma once
// An engine of its own with the core tables and one more nular,
// "frameName": the debug name of the frame that runs it. Checks on
// tear-down that every evaluation left the context stack at its outermost
// context, no namespace and no machine bound.
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include <gtest/gtest.h>
#include <string>

class FlowEngineTest : public ::testing::Test
{
protected:
  GameState state;

  FlowEngineTest();
  void TearDown() override;

  // Evaluates statements and returns the result's text ("<null>" for none).
  std::string Run(const char *text);
  EvalError Error() const { return state.GetLastError(); }
  GameValue Global(const char *name) { return state.VarGet(name); }
};

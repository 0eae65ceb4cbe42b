#pragma once
// An engine with the control-flow and introspection rows (the real
// callbacks, with the operand types of the core tables), the machine test
// rows for arithmetic, and a few comparison and array rows the loop tests
// need. Rows registered by the engine itself come first and win.
#include "tests/evaluator/engineTest.h"

void RegisterFlowRows(GameState &state);

class FlowEngineTest : public ::testing::Test
{
protected:
  GameState state;

  FlowEngineTest();
  void TearDown() override;

  std::string Run(const char *text);
  EvalError Error() const { return state.GetLastError(); }
  GameValue Global(const char *name) { return state.VarGet(name); }
};

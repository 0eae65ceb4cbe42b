#pragma once
// An engine of its own with the core tables and one more nular,
// "frameName": the debug name of the frame that runs it. Checks on
// tear-down that every evaluation left the context stack at its outermost
// context, no namespace and no machine bound.
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <string>

// A program's text and the text of its result.
struct ResultCase
{
  const char *text;
  const char *result;
};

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
  // Each text gives its result without an error.
  template <size_t N> void ExpectResults(const ResultCase (&cases)[N])
  {
    for (const ResultCase &c : cases)
    {
      EXPECT_EQ(Run(c.text), c.result) << c.text;
      EXPECT_EQ(Error(), EvalOK) << c.text;
    }
  }
};

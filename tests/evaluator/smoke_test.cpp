/*
 * Checks that the global script state starts with one context, named core types and a nil text.
 */
#include <gtest/gtest.h>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"

TEST(EvaluatorSmoke, EngineStarts)
{
  EXPECT_EQ(GlobalGameState.GetContextDepth(), 1);
  EXPECT_STREQ(GlobalGameState.GetTypeNameText(GameScalar | GameString).Data(), "SCALAR,STRING");
  EXPECT_STREQ(NilValue.GetText().Data(), "any");
}

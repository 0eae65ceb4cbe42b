#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameState.h"

// Built in this order after the types and values, destroyed in reverse.
EVAL_INIT_ENGINE const RString ExpressionEvaluationName("Expression evaluation");
EVAL_INIT_ENGINE GameState GlobalGameState;
EVAL_INIT_ENGINE GameDataNamespace DefaultNamespace(&GlobalGameState, "default");

#pragma once
#include "engine/Evaluator/gameFunctions.h"
#include <span>

// The rows of the core language, in the order the engine registers them.
constexpr int CoreNularCount = 5;
constexpr int CoreFunctionCount = 56;
constexpr int CoreOperatorCount = 49;

// The tables are built on the first call of any of these, from any thread.
std::span<const GameNular, CoreNularCount> CoreNularTable();
std::span<const GameFunction, CoreFunctionCount> CoreFunctionTable();
std::span<const GameOperator, CoreOperatorCount> CoreOperatorTable();

#pragma once
#include "engine/Evaluator/gameFunctions.h"

// The rows of the core language, in the order the engine registers them.
constexpr int CoreNularCount = 5;
constexpr int CoreFunctionCount = 56;
constexpr int CoreOperatorCount = 49;

extern GameNular CoreNularTable[CoreNularCount];
extern GameFunction CoreFunctionTable[CoreFunctionCount];
extern GameOperator CoreOperatorTable[CoreOperatorCount];

// Fill the tables; run once by static initialisation, after the types and
// values and before the engine is built.
void BuildCoreNularTable();
void BuildCoreFunctionTable();
void BuildCoreOperatorTable();

// The tables of built-ins are built between the shared values and the engine.
#define EVAL_INIT_TABLES __attribute__((init_priority(158)))

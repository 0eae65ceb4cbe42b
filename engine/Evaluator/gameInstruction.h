#pragma once
#include "engine/Evaluator/compiledCode.h"

class GameState;
class VMContext;

// What the instructions of compiled code do (the kinds: compiledCode.h).
// Errors are recorded at the instruction's position.

// Each runs instruction index of code, of its kind (the machine's run loop
// chooses; a constant it pushes itself); true means it failed and the run
// ends.
bool ExecuteVariable(GameState &state, VMContext &vm, const CompiledCode &code, int index);
bool ExecuteOperator(GameState &state, VMContext &vm, const CompiledCode &code, int index);
bool ExecuteFunction(GameState &state, VMContext &vm, const CompiledCode &code, int index);
bool ExecuteArray(GameState &state, VMContext &vm, const CompiledCode &code, int index);
bool ExecuteAssignment(GameState &state, VMContext &vm, const CompiledCode &code, int index);
bool ExecuteNewExpression(GameState &state, VMContext &vm, const CompiledCode &code, int index);

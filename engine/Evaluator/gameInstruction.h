#pragma once
#include "engine/Evaluator/compiledCode.h"

class GameState;
class VMContext;

// What the instructions of compiled code do (the kinds: compiledCode.h).
// Errors are recorded at the instruction's position.

// Runs instruction index of code; true means it failed and the run ends.
bool ExecuteInstruction(GameState &state, VMContext &vm, const CompiledCode &code, int index);

#pragma once
// A small set of built-in rows, registered through the engine's registration
// calls, for testing and fuzzing the compiler and the machine on their own.
#include "engine/Evaluator/gameState.h"

// How often the "+" callbacks ran (the nil rule must not call them).
extern int TestPlusCalls;

void RegisterTestRows(GameState &state);
// "eval" (a nested evaluation of a text) and "sleepMs" (a pause), which
// a fuzzer must not have.
void RegisterTestRowsThatNest(GameState &state);

// An engine without the core rows, so that tests of the compiler and the
// machine see only the rows they register.
class BareGameState : public GameState
{
public:
  BareGameState() { ResetTables(); }
};

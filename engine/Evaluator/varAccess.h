#pragma once
// The variable operations of compiled code, through interned names: no text
// is hashed, lowered or compared.
#include "engine/Evaluator/varName.h"

class GameState;
class GameValue;
class GameVariable;
class GameNular;

// What a read of a name finds.
struct VariableRead
{
  enum Outcome
  {
    Found,        // variable: the variable, or null when nothing holds the name
    Nular,        // nular: a global name that no global variable holds, but a nular does
    NoLocalScope, // a local name read outside any local scope (NAMESPACE)
    NoGlobals,    // a global name read while no namespace is bound
  };
  Outcome outcome = Found;
  const GameVariable *variable = nullptr;
  const GameNular *nular = nullptr;
};

// A name read as compiled code reads it: a local name through the local
// scopes; a global name in the bound namespace, else as a nular, with the
// local scopes searched before the namespace. Reports nothing.
VariableRead ReadVariable(GameState &state, const VarName &name);

// Stores an assignment's value: in the innermost local scope when local
// (GameState::VarSetLocal, which records its own errors), else a local name
// through the local scopes (GameState::VarSet) and a global name in the
// bound namespace. False, storing nothing and reporting nothing, for a
// global assignment while no namespace is bound.
bool AssignVariable(GameState &state, const VarName &name, GameValue &&value, bool local);

#pragma once
// The variable operations of compiled code, through interned names: no text
// is hashed, lowered or compared.
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/varName.h"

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
inline VariableRead ReadVariable(GameState &state, const VarName &name);

// Stores an assignment's value: in the innermost local scope when local
// (GameState::VarSetLocal, which records its own errors), else a local name
// through the local scopes (GameState::VarSet) and a global name in the
// bound namespace. False, storing nothing and reporting nothing, for a
// global assignment while no namespace is bound.
inline bool AssignVariable(GameState &state, const VarName &name, GameValue &&value, bool local);

// The variable that a non-local assignment of the name (AssignVariable
// with local false) changes when there is one already; null when the
// assignment would add a variable or fail.
inline GameVariable *AssignmentTarget(GameState &state, const VarName &name);

// Inline: they run for every variable instruction.

[[gnu::always_inline]] inline VariableRead ReadVariable(GameState &state, const VarName &name)
{
  VariableRead read;
  GameVarSpace *local = state.GetLocalVariables();
  if (name.IsLocal())
  {
    if (!local) read.outcome = VariableRead::NoLocalScope;
    else read.variable = local->Find(name);
    return read;
  }
  GameDataNamespace *globals = state.GetGlobalVariables();
  if (!globals)
  {
    read.outcome = VariableRead::NoGlobals;
    return read;
  }
  const GameVariable *global = globals->Find(name);
  // A global variable hides a nular of the same name.
  if (!global && (read.nular = state.FindNular(name.Key())))
  {
    read.outcome = VariableRead::Nular;
    return read;
  }
  // Local scopes, when there are any, are searched before the namespace.
  read.variable = local ? local->Find(name) : nullptr;
  if (!read.variable) read.variable = global;
  return read;
}

[[gnu::always_inline]] inline bool AssignVariable(GameState &state, const VarName &name, GameValue &&value, bool local)
{
  if (local)
  {
    state.VarSetLocal(name, value, false, false);
    return true;
  }
  GameDataNamespace *globals = state.GetGlobalVariables();
  if (!globals) return false;
  if (name.IsLocal()) state.VarSet(name, value, false, false, globals);
  else globals->VarSet(name, std::move(value), false);
  return true;
}

[[gnu::always_inline]] inline GameVariable *AssignmentTarget(GameState &state, const VarName &name)
{
  GameDataNamespace *globals = state.GetGlobalVariables();
  if (!globals) return nullptr;
  if (!name.IsLocal()) return globals->Find(name);
  GameVarSpace *local = state.GetLocalVariables();
  return local ? const_cast<GameVariable *>(local->Find(name)) : nullptr;
}

/*
 * Reads and stores variables by interned name, choosing between the local scopes, the bound
 * namespace and the nulars. A missing scope or namespace comes back to the caller as an outcome or
 * as false.
 */
#include "engine/Evaluator/varAccess.h"
#include "engine/Evaluator/gameState.h"

VariableRead ReadVariable(GameState &state, const VarName &name)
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
  // Looked up before the local scopes because the answer decides on the nular: without a global of
  // this name, a nular wins even over a local binding.
  const GameVariable *global = globals->Find(name.Key());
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

bool AssignVariable(GameState &state, const VarName &name, GameValue &&value, bool local)
{
  if (local)
  {
    state.VarSetLocal(name, value, false, false);
    return true;
  }
  GameDataNamespace *globals = state.GetGlobalVariables();
  // Needed for a local name too, since VarSet is handed the namespace.
  if (!globals) return false;
  if (name.IsLocal()) state.VarSet(name, value, false, false, globals);
  else globals->VarSet(name.Key(), std::move(value), false);
  return true;
}

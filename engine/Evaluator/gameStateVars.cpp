#include "engine/Evaluator/gameState.h"

namespace
{
RString LowerName(const char *name)
{
  RString lower(name);
  lower.Lower();
  return lower;
}
} // namespace

GameValue GameState::VarGet(const char *name, GameDataNamespace *ns, bool localOnly)
{
  RString lower = LowerName(name);
  if (GameVarSpace *local = GetLocalVariables())
  {
    GameValue value;
    if (local->VarGet(lower, value)) return value;
  }
  else if (lower.Data()[0] == '_')
  {
    SetError(EvalNamespace);
    return NilValue;
  }
  if (localOnly) return NilValue;
  if (!ns)
  {
    if (!_defaultNamespaceOn)
    {
      SetError(EvalNamespace);
      return NilValue;
    }
    ns = &DefaultNamespace;
  }
  GameValue value;
  ns->VarGet(lower, value);
  return value;
}

void GameState::VarSet(const char *name, const GameValue &value, bool readOnly, bool forceLocal,
                       GameDataNamespace *ns)
{
  RString lower = LowerName(name);
  if (forceLocal || lower.Data()[0] == '_')
  {
    if (GameVarSpace *local = GetLocalVariables()) local->VarSet(lower, value, readOnly);
    else SetError(EvalNamespace);
    return;
  }
  if (!ns)
  {
    if (!_defaultNamespaceOn)
    {
      SetError(EvalNamespace);
      return;
    }
    ns = &DefaultNamespace;
  }
  ns->VarSet(lower, value, readOnly);
}

void GameState::VarLocal(const char *name)
{
  if (GameVarSpace *local = GetLocalVariables()) local->VarLocal(LowerName(name));
  else SetError(EvalNamespace);
}

void GameState::VarSetLocal(const char *name, const GameValue &value, bool readOnly, bool force)
{
  RString lower = LowerName(name);
  if (!force && lower.Data()[0] != '_')
  {
    SetError(EvalBadVar);
    return;
  }
  GameVarSpace *local = GetLocalVariables();
  if (!local)
  {
    SetError(EvalNamespace);
    return;
  }
  local->VarLocal(lower);
  local->VarSet(lower, value, readOnly);
}

void GameState::VarResetGlobals()
{
  if (_defaultNamespaceOn) DefaultNamespace.Reset();
}

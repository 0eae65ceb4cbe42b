/*
 * Reads, writes and declares script variables by name, in the local scope or in a namespace. Each
 * of these operations has two forms: one lowers a NameKey first, the other takes a VarName as it
 * is. Reads try the local scope and then go through GlobalGet, while writes pick the place from a
 * leading underscore or a force flag. Failures set an evaluation error on the state; a read then
 * gives nil and a write stores nothing.
 */
#include "engine/Evaluator/gameState.h"

namespace
{
// A name in lower case: the name itself when it has no capitals (names
// from compiled code are lower case already), else a lowered copy.
class LowerName
{
  // Kept beside the key so that the lowered text lasts as long as the key made from it.
  RString _copy;
  NameKey _key;

public:
  explicit LowerName(const NameKey &name) : _key(name)
  {
    for (const char *c = name.Text(); *c; ++c)
      if (*c >= 'A' && *c <= 'Z')
      {
        _copy = name.Text();
        _copy.Lower();
        _key = NameKey(_copy);
        break;
      }
  }
  const char *Data() const { return _key.Text(); }
  operator const NameKey &() const { return _key; }
};

// The given namespace, else the default one while the engine allows it;
// null after reporting NAMESPACE.
GameDataNamespace *GlobalsFor(GameState &state, GameDataNamespace *ns)
{
  if (ns) return ns;
  if (state.IsDefaultNamespaceOn()) return &DefaultNamespace;
  state.SetError(EvalNamespace);
  return nullptr;
}
} // namespace

GameValue GameState::VarGet(const NameKey &name, GameDataNamespace *ns, bool localOnly)
{
  LowerName lower(name);
  GameVarSpace *local = GetLocalVariables();
  if (local)
  {
    // Returned whatever it holds, so a local that holds nil still hides a global of the same name.
    if (const GameVariable *v = local->Find(lower)) return v->_value;
  }
  return GlobalGet(lower, local, ns, localOnly);
}

GameValue GameState::VarGet(const VarName &name, GameDataNamespace *ns, bool localOnly)
{
  GameVarSpace *local = GetLocalVariables();
  if (local)
  {
    if (const GameVariable *v = local->Find(name)) return v->_value;
  }
  return GlobalGet(name.Key(), local, ns, localOnly);
}

GameValue GameState::GlobalGet(const NameKey &lower, const GameVarSpace *local, GameDataNamespace *ns,
                               bool localOnly)
{
  // An underscore name is an error only when there is no local scope; with a scope that lacks it,
  // the lookup goes on below.
  if (!local && lower.Text()[0] == '_')
  {
    SetError(EvalNamespace);
    return NilValue;
  }
  // Tested before the namespace is resolved, so a local-only miss gives nil without an error.
  if (localOnly) return NilValue;
  ns = GlobalsFor(*this, ns);
  if (!ns) return NilValue;
  GameValue value;
  ns->VarGet(lower, value);
  return value;
}

void GameState::VarSet(const NameKey &name, const GameValue &value, bool readOnly, bool forceLocal,
                       GameDataNamespace *ns)
{
  LowerName lower(name);
  if (forceLocal || lower.Data()[0] == '_')
  {
    if (GameVarSpace *local = GetLocalVariables()) local->VarSet(*InternName(lower.Data()), value, readOnly);
    else SetError(EvalNamespace);
    return;
  }
  // A null result means GlobalsFor has already set the error.
  if ((ns = GlobalsFor(*this, ns))) ns->VarSet(lower, value, readOnly);
}

void GameState::VarSet(const VarName &name, const GameValue &value, bool readOnly, bool forceLocal,
                       GameDataNamespace *ns)
{
  if (forceLocal || name.IsLocal())
  {
    if (GameVarSpace *local = GetLocalVariables()) local->VarSet(name, value, readOnly);
    else SetError(EvalNamespace);
    return;
  }
  if ((ns = GlobalsFor(*this, ns))) ns->VarSet(name.Key(), value, readOnly);
}

void GameState::VarLocal(const NameKey &name)
{
  if (GameVarSpace *local = GetLocalVariables()) local->VarLocal(*InternName(LowerName(name).Data()));
  else SetError(EvalNamespace);
}

void GameState::VarLocal(const VarName &name)
{
  if (GameVarSpace *local = GetLocalVariables()) local->VarLocal(name);
  else SetError(EvalNamespace);
}

void GameState::VarSetLocal(const NameKey &name, const GameValue &value, bool readOnly, bool force)
{
  LowerName lower(name);
  // Checked before the scope is looked up, so count without force gives EvalBadVar even where no
  // scope exists; _count passes.
  if (!force && lower.Data()[0] != '_')
  {
    SetError(EvalBadVar);
    return;
  }
  if (GameVarSpace *local = GetLocalVariables()) local->VarSetHere(*InternName(lower.Data()), value, readOnly);
  else SetError(EvalNamespace);
}

void GameState::VarSetLocal(const VarName &name, const GameValue &value, bool readOnly, bool force)
{
  if (!force && !name.IsLocal())
  {
    SetError(EvalBadVar);
    return;
  }
  if (GameVarSpace *local = GetLocalVariables()) local->VarSetHere(name, value, readOnly);
  else SetError(EvalNamespace);
}

// Other namespaces are untouched, and with the default one switched off this does nothing.
void GameState::VarResetGlobals()
{
  if (_defaultNamespaceOn) DefaultNamespace.Reset();
}

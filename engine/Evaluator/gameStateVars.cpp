#include "engine/Evaluator/gameState.h"

namespace
{
// A name in lower case: the name itself when it has no capitals (names
// from compiled code are lower case already), else a lowered copy.
class LowerName
{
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
    if (GameVarSpace *local = GetLocalVariables()) local->VarSet(lower, value, readOnly);
    else SetError(EvalNamespace);
    return;
  }
  if ((ns = GlobalsFor(*this, ns))) ns->VarSet(lower, value, readOnly);
}

void GameState::VarLocal(const NameKey &name)
{
  if (GameVarSpace *local = GetLocalVariables()) local->VarLocal(LowerName(name));
  else SetError(EvalNamespace);
}

void GameState::VarSetLocal(const NameKey &name, const GameValue &value, bool readOnly, bool force)
{
  LowerName lower(name);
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
  local->VarSetHere(lower, value, readOnly);
}

void GameState::VarResetGlobals()
{
  if (_defaultNamespaceOn) DefaultNamespace.Reset();
}

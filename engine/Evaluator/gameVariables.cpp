/*
 * Looks up, sets and drops the variables of nested local scopes and of namespaces. A local lookup
 * first makes the asking scope's chain the active one, then reads the binding kept in the name's
 * record. Bindings are plain pointers into the scopes' tables, so a variable has to be unbound
 * before it is destroyed. Namespaces take no part in the chain: they search their own table
 * directly.
 */
#include "engine/Evaluator/gameVariables.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameState.h"
#include <vector>

EVAL_INIT_VALUES const GameVariable NotFoundVariable;

void GameVariable::GetName(char *buffer, int length) const { CopyToDebugBuffer(buffer, length, _name.Data()); }

IDebugValue *GameVariable::GetValue() const
{
  GameData *data = _value.GetData();
  // The reference is counted for the caller, who has to give it back with DebugRelease.
  if (data) data->DebugAddRef();
  return data;
}

namespace
{
bool TableGet(const GameVariableMap &vars, const NameKey &name, GameValue &value)
{
  const GameVariable *v = vars.Find(name);
  if (v) value = v->_value;
  return v != nullptr;
}

// Changes the table's variable of the name, else adds it; true when added.
template <class Value>
bool TableSet(GameVariableMap &vars, const NameKey &name, Value &&value, bool readOnly)
{
  // Forwarding the value twice is sound: ChangeVariable takes it only when the name is found, and
  // then the line below is not reached.
  if (ChangeVariable(vars, name, std::forward<Value>(value), readOnly)) return false;
  vars.EmplaceAbsent(name.Hash(), name.String(), std::forward<Value>(value), readOnly);
  return true;
}
} // namespace

GameVarSpace *GameVarSpace::ActiveScope = nullptr;

void GameVarSpace::UnbindEach()
{
  _vars.ForEachUnordered(Unbind);
}

void GameVarSpace::BecomeInnermost()
{
  // Innermost first, because Unbind writes back what each variable hid. The scope must be in the
  // chain, or the walk would run past its end.
  for (GameVarSpace *scope = ActiveScope; scope != this; scope = scope->_parent)
  {
    scope->UnbindAll();
    scope->_active = false;
  }
  ActiveScope = this;
}

void GameVarSpace::InternEach()
{
  _vars.ForEachUnordered([](GameVariable &v) {
    if (!v._interned) v._interned = InternName(v._name.Data());
  });
}

void GameVarSpace::BindEach()
{
  _vars.ForEachUnordered([](GameVariable &v) { Bind(v); });
}

void GameVarSpace::Activate() const
{
  GameVarSpace *self = const_cast<GameVarSpace *>(this);
  if (_active)
  {
    self->BecomeInnermost();
    return;
  }
  // Whatever needs memory comes first, so that running out of it leaves the
  // chain as it was.
  if (_parent == ActiveScope)
  {
    // A new frame's scope under the one that runs: the common case.
    self->InternNames();
    self->Join();
    ActiveScope = self;
    return;
  }
  // The scopes that join, innermost first, up to the first that is in the
  // chain already (or none).
  static std::vector<GameVarSpace *> joining;
  joining.clear();
  GameVarSpace *shared = self;
  for (; shared && !shared->_active; shared = shared->_parent)
  {
    joining.push_back(shared);
    shared->InternNames();
  }
  // With A-B-C active and D under A, D is the one joining and A is shared: C and B leave, then D
  // joins. Without a shared scope the whole chain leaves.
  for (GameVarSpace *scope = ActiveScope; scope != shared; scope = scope->_parent)
  {
    scope->UnbindAll();
    scope->_active = false;
  }
  // Outermost first, so that each variable records the binding just outside it as the one it
  // hides.
  for (auto scope = joining.rbegin(); scope != joining.rend(); ++scope) (*scope)->Join();
  ActiveScope = self;
}

void GameVarSpace::DropStorage()
{
  // Must come before the table is replaced, or name records would keep pointing at destroyed
  // variables.
  UnbindAll();
  _vars = GameVariableMap();
}

void GameVarSpace::DropInline() { _vars.Reset(Unbind); }

void GameVarSpace::Reset()
{
  if (_active)
  {
    BecomeInnermost();
    UnbindAll();
  }
  _vars.Reset();
}

const GameVariable *GameVarSpace::Find(const NameKey &name) const
{
  // Every name of the chain has a record once the chain is active.
  if (ActiveScope != this) Activate();
  const VarName *record = FindVarName(name);
  return record ? record->_innermost : nullptr;
}

GameVariable &GameVarSpace::Add(const VarName &name, const GameValue &value, bool readOnly)
{
  if (_active && ActiveScope != this) BecomeInnermost();
  GameVariable &v = _vars.EmplaceAbsent(name.Hash(), name, value, readOnly);
  if (_active) Bind(v);
  return v;
}

void GameVarSpace::VarLocal(const VarName &name)
{
  if (!_vars.Find(name.Key())) Add(name, NilValue, false);
}

bool GameVarSpace::VarSet(const VarName &name, const GameValue &value, bool readOnly)
{
  // May find a parent's variable, which is then changed in place. The lookup also leaves this
  // scope innermost, so Add can bind at once.
  if (GameVariable *v = const_cast<GameVariable *>(Find(name)))
  {
    v->_value = value;
    v->_readOnly = readOnly;
    return false;
  }
  Add(name, value, readOnly);
  return true;
}

void GameVarSpace::SetHere(const VarName &name, const GameValue &value, bool readOnly)
{
  // Searches this table alone, so a parent's variable of the same name is hidden, not changed.
  if (GameVariable *v = _vars.Find(name.Key()))
  {
    v->_value = value;
    v->_readOnly = readOnly;
  }
  else Add(name, value, readOnly);
}

GameDataNamespace::GameDataNamespace(GameState *engine, const RString &name) : _name(name)
{
  AddRef();
  if (engine && !name.IsEmpty())
  {
    _engine = engine;
    engine->AddNamedNamespace(this);
  }
}

GameDataNamespace::~GameDataNamespace()
{
  // Unregistered while the name and variables are still intact.
  if (_engine) _engine->RemoveNamedNamespace(this);
  _name.Free();
  _vars.Reset();
}

bool GameDataNamespace::VarGet(const NameKey &name, GameValue &value) const
{
  if (TableGet(_vars, name, value)) return true;
  value = NilValue;
  return false;
}

bool GameDataNamespace::VarSet(const NameKey &name, const GameValue &value, bool readOnly)
{
  return TableSet(_vars, name, value, readOnly);
}

bool GameDataNamespace::VarAdd(const NameKey &name, GameValue &&value, bool readOnly)
{
  return TableSet(_vars, name, std::move(value), readOnly);
}

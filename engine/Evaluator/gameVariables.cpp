#include "engine/Evaluator/gameVariables.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameState.h"

EVAL_INIT_VALUES const GameVariable NotFoundVariable;

void GameVariable::GetName(char *buffer, int length) const { CopyToDebugBuffer(buffer, length, _name.Data()); }

IDebugValue *GameVariable::GetValue() const
{
  GameData *data = _value.GetData();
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

bool TableChange(GameVariableMap &vars, const NameKey &name, const GameValue &value, bool readOnly)
{
  GameVariable *v = vars.Find(name);
  if (!v) return false;
  v->_value = value;
  v->_readOnly = readOnly;
  return true;
}
} // namespace

const GameVariable *GameVarSpace::Find(const NameKey &name) const
{
  for (const GameVarSpace *scope = this; scope; scope = scope->_parent)
    if (const GameVariable *v = scope->_vars.Find(name)) return v;
  return nullptr;
}

bool GameVarSpace::VarGet(const NameKey &name, GameValue &value) const
{
  const GameVariable *v = Find(name);
  value = v ? v->_value : NilValue;
  return v != nullptr;
}

void GameVarSpace::VarLocal(const NameKey &name)
{
  if (!_vars.Find(name)) _vars.AddAbsent(GameVariable(name.String(), NilValue, false), name.Hash());
}

bool GameVarSpace::VarSet(const NameKey &name, const GameValue &value, bool readOnly)
{
  for (GameVarSpace *scope = this; scope; scope = scope->_parent)
    if (TableChange(scope->_vars, name, value, readOnly)) return false;
  _vars.AddAbsent(GameVariable(name.String(), value, readOnly), name.Hash());
  return true;
}

void GameVarSpace::VarSetHere(const NameKey &name, const GameValue &value, bool readOnly)
{
  if (!TableChange(_vars, name, value, readOnly))
    _vars.AddAbsent(GameVariable(name.String(), value, readOnly), name.Hash());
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
  if (TableChange(_vars, name, value, readOnly)) return false;
  _vars.AddAbsent(GameVariable(name.String(), value, readOnly), name.Hash());
  return true;
}

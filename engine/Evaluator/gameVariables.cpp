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

template <class Value>
bool TableChange(GameVariableMap &vars, const NameKey &name, Value &&value, bool readOnly)
{
  GameVariable *v = vars.Find(name);
  if (!v) return false;
  v->_value = std::forward<Value>(value);
  v->_readOnly = readOnly;
  return true;
}

// Changes the table's variable of the name, else adds it; true when added.
template <class Value>
bool TableSet(GameVariableMap &vars, const NameKey &name, Value &&value, bool readOnly)
{
  if (TableChange(vars, name, std::forward<Value>(value), readOnly)) return false;
  vars.EmplaceAbsent(name.Hash(), name.String(), std::forward<Value>(value), readOnly);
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

std::atomic<bool> GameVarSpace::_plainNamesHeld{false};

void GameVarSpace::NoteNames(const GameVariableMap &vars)
{
  vars.ForEach([](const GameVariable &v) { NoteName(v._name.Data()); });
}

void GameVarSpace::Add(const NameKey &name, const GameValue &value, bool readOnly)
{
  NoteName(name.Text());
  _vars.EmplaceAbsent(name.Hash(), name.String(), value, readOnly);
}

void GameVarSpace::VarLocal(const NameKey &name)
{
  if (!_vars.Find(name)) Add(name, NilValue, false);
}

bool GameVarSpace::VarSet(const NameKey &name, const GameValue &value, bool readOnly)
{
  for (GameVarSpace *scope = this; scope; scope = scope->_parent)
    if (TableChange(scope->_vars, name, value, readOnly)) return false;
  Add(name, value, readOnly);
  return true;
}

void GameVarSpace::VarSetHere(const NameKey &name, const GameValue &value, bool readOnly)
{
  if (!TableChange(_vars, name, value, readOnly)) Add(name, value, readOnly);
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
  return TableSet(_vars, name, value, readOnly);
}

bool GameDataNamespace::VarSet(const NameKey &name, GameValue &&value, bool readOnly)
{
  return TableSet(_vars, name, std::move(value), readOnly);
}

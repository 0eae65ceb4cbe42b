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

bool GameVarSpace::VarGet(const char *name, GameValue &value) const
{
  for (const GameVarSpace *scope = this; scope; scope = scope->_parent)
    if (const GameVariable *v = scope->_vars.Find(name))
    {
      value = v->_value;
      return true;
    }
  value = NilValue;
  return false;
}

void GameVarSpace::VarLocal(const char *name)
{
  if (!_vars.Find(name)) _vars.Add(GameVariable(name, NilValue, false));
}

bool GameVarSpace::VarSet(const char *name, const GameValue &value, bool readOnly)
{
  for (GameVarSpace *scope = this; scope; scope = scope->_parent)
    if (GameVariable *v = scope->_vars.Find(name))
    {
      v->_value = value;
      v->_readOnly = readOnly;
      return false;
    }
  _vars.Add(GameVariable(name, value, readOnly));
  return true;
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

bool GameDataNamespace::VarGet(const char *name, GameValue &value) const
{
  if (const GameVariable *v = _vars.Find(name))
  {
    value = v->_value;
    return true;
  }
  value = NilValue;
  return false;
}

bool GameDataNamespace::VarSet(const char *name, const GameValue &value, bool readOnly)
{
  if (GameVariable *v = _vars.Find(name))
  {
    v->_value = value;
    v->_readOnly = readOnly;
    return false;
  }
  _vars.Add(GameVariable(name, value, readOnly));
  return true;
}

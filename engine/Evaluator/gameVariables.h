#pragma once
#include "engine/Evaluator/debugInterface.h"
#include "essentials/Containers/nameHashMap.h"
#include "engine/Evaluator/gameValue.h"

// A named variable. The engine stores names in lower case.
class GameVariable : public IDebugVariable
{
public:
  RString _name;
  GameValue _value;
  bool _readOnly = false;

  GameVariable() = default;
  GameVariable(const RString &name, const GameValue &value, bool readOnly)
    : _name(name), _value(value), _readOnly(readOnly)
  {
  }

  void GetName(char *buffer, int length) const override;
  IDebugValue *GetValue() const override;
};

// What lookups return for a name that is not there.
extern const GameVariable NotFoundVariable;

struct GameVariableTraits : ReplaceByAssignment
{
  static const char *GetKey(const GameVariable &v) { return v._name.Data(); }
  static const GameVariable &NotFound() { return NotFoundVariable; }
};

// A call's scope or a loop's holds a few names: they stay in the table itself.
using GameVariableMap = NameHashMap<GameVariable, GameVariableTraits, 4>;

// One local scope with its enclosing scope (not owned; null for the
// outermost). Names are compared exactly: callers pass lower case.
class GameVarSpace : public IEvaluatorVariables
{
public:
  GameVariableMap _vars;
  GameVarSpace *_parent;

  explicit GameVarSpace(GameVarSpace *parent = nullptr) : _parent(parent) {}

  // The variable of that name in this scope or the nearest parent, else null.
  const GameVariable *Find(const NameKey &name) const;
  // This scope, then each parent; a miss gives a copy of NilValue and false.
  bool VarGet(const NameKey &name, GameValue &value) const;
  // Declares the name in this scope (holding nil) unless it is there already.
  void VarLocal(const NameKey &name);
  // Changes the nearest scope that has the name (false), else adds it here (true).
  bool VarSet(const NameKey &name, const GameValue &value, bool readOnly);
  // VarLocal, then VarSet: the name is set in this scope, never in a parent.
  void VarSetHere(const NameKey &name, const GameValue &value, bool readOnly);
  void Reset() { _vars.Reset(); }
};

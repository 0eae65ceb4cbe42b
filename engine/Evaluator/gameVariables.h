#pragma once
#include "engine/Evaluator/debugInterface.h"
#include "essentials/Containers/nameHashMap.h"
#include "engine/Evaluator/gameValue.h"
#include <atomic>

// A named variable. The engine stores names in lower case.
class GameVariable : public IDebugVariable
{
public:
  RString _name;
  GameValue _value;
  bool _readOnly = false;

  GameVariable() = default;
  GameVariable(RString name, GameValue value, bool readOnly)
    : _name(std::move(name)), _value(std::move(value)), _readOnly(readOnly)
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

  // Whether any scope has held a name without a leading underscore since the
  // program started (a loop's variable may have any name). Until one has, a
  // global name is in no scope, and reading it need not search them. Every
  // name added through the members above is noted; a table filled otherwise
  // has its names noted with NoteNames.
  static bool PlainNamesHeld() { return _plainNamesHeld.load(std::memory_order_relaxed); }
  static void NoteNames(const GameVariableMap &vars);

private:
  static std::atomic<bool> _plainNamesHeld;

  static void NoteName(const char *name)
  {
    if (name[0] != '_') _plainNamesHeld.store(true, std::memory_order_relaxed);
  }
  void Add(const NameKey &name, const GameValue &value, bool readOnly);
};

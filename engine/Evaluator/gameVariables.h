#pragma once
#include "engine/Evaluator/debugInterface.h"
#include "essentials/Containers/nameHashMap.h"
#include "engine/Evaluator/gameValue.h"
#include <atomic>
#include <cstdint>
#include <memory>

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

class ScopeShortcuts;

// One local scope with its enclosing scope (not owned; null for the
// outermost, and it outlives this one). Names are compared exactly: callers
// pass lower case. A name is looked up in this scope, then in each parent;
// a lookup that walks far remembers where it ended, so that recursion deep
// in scopes finds its names in a time that does not grow with the depth.
class GameVarSpace : public IEvaluatorVariables
{
public:
  GameVariableMap _vars;
  GameVarSpace *_parent;

  explicit GameVarSpace(GameVarSpace *parent = nullptr);
  ~GameVarSpace() override;
  GameVarSpace(const GameVarSpace &) = delete;
  GameVarSpace &operator=(const GameVarSpace &) = delete;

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
  void Reset();

  // Whether any scope has held a name without a leading underscore since the
  // program started (a loop's variable may have any name). Until one has, a
  // global name is in no scope, and reading it need not search them. Every
  // name added through the members above is noted; a table filled otherwise
  // has its names noted with NoteNames.
  static bool PlainNamesHeld() { return _plainNamesHeld.load(std::memory_order_relaxed); }
  static void NoteNames(const GameVariableMap &vars);

  // Changes with every Reset: what was remembered about the names this
  // scope held no longer holds.
  uint64_t Life() const { return _life; }

private:
  static std::atomic<bool> _plainNamesHeld;

  uint64_t _life;
  mutable std::unique_ptr<ScopeShortcuts> _shortcuts;
  // A remembered lookup walked through this scope: a name it gains may
  // change that lookup's answer.
  mutable bool _watched = false;

  static void NoteName(const char *name);
  void Add(const NameKey &name, const GameValue &value, bool readOnly);
  // The variable of the nearest scope, this one or a parent, that holds the
  // name; else null.
  GameVariable *Holder(const NameKey &name) const;
};

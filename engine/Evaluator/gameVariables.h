#pragma once
#include "engine/Evaluator/debugInterface.h"
#include "engine/Evaluator/gameValue.h"
#include "engine/Evaluator/varName.h"
#include "essentials/Containers/nameHashMap.h"

// A named variable. The engine stores names in lower case.
class GameVariable : public IDebugVariable
{
public:
  RString _name;
  GameValue _value;
  bool _readOnly = false;

private:
  friend class GameVarSpace;
  friend struct GameVariableTraits;
  // A variable of a local scope in the active chain is entered as a
  // binding of its name (GameVarSpace): it then hides _shadowed, the binding
  // of the name further out (null for none). A copy is not entered; a move
  // takes the entry along.
  bool _bound = false;
  Ref<VarName> _interned; // the record of _name, once the variable was bound
  GameVariable *_shadowed = nullptr;

public:
  GameVariable() = default;
  GameVariable(RString name, GameValue value, bool readOnly)
    : _name(std::move(name)), _value(std::move(value)), _readOnly(readOnly)
  {
  }
  GameVariable(const VarName &name, GameValue value, bool readOnly)
    : _name(name.Text()), _value(std::move(value)), _readOnly(readOnly), _interned(const_cast<VarName *>(&name))
  {
  }
  GameVariable(const GameVariable &other)
    : IDebugVariable(other), _name(other._name), _value(other._value), _readOnly(other._readOnly),
      _interned(other._interned)
  {
  }
  GameVariable(GameVariable &&other) noexcept
    : _name(std::move(other._name)), _value(std::move(other._value)), _readOnly(other._readOnly),
      _bound(other._bound), _interned(std::move(other._interned)), _shadowed(other._shadowed)
  {
    other._bound = false;
  }
  GameVariable &operator=(const GameVariable &other)
  {
    GameVariable copy(other);
    return *this = std::move(copy);
  }
  GameVariable &operator=(GameVariable &&other) noexcept
  {
    _name = std::move(other._name);
    _value = std::move(other._value);
    _readOnly = other._readOnly;
    _bound = other._bound;
    _interned = std::move(other._interned);
    _shadowed = other._shadowed;
    other._bound = false;
    return *this;
  }

  void GetName(char *buffer, int length) const override;
  IDebugValue *GetValue() const override;
};

// What lookups return for a name that is not there.
extern const GameVariable NotFoundVariable;

struct GameVariableTraits
{
  static const char *GetKey(const GameVariable &v) { return v._name.Data(); }
  static const GameVariable &NotFound() { return NotFoundVariable; }
  // A variable added under a name that is there changes that variable,
  // which stays where it is bound.
  static void Replace(GameVariable &present, GameVariable &&item)
  {
    present._name = std::move(item._name);
    present._value = std::move(item._value);
    present._readOnly = item._readOnly;
  }
  // A bound variable that the table moved is its name's innermost binding
  // (GameVarSpace changes only the innermost scope of the active chain).
  static void Moved(GameVariable &v)
  {
    if (v._bound) v._interned->_innermost = &v;
  }
};

// A call's scope or a loop's holds a few names: they stay in the table itself.
using GameVariableMap = NameHashMap<GameVariable, GameVariableTraits, 4>;

// Changes the table's variable of the name when there is one (true); else
// false, changing nothing. Inline: every assignment to a present global.
template <class Value>
bool ChangeVariable(GameVariableMap &vars, const NameKey &name, Value &&value, bool readOnly)
{
  GameVariable *v = vars.Find(name);
  if (!v) return false;
  v->_value = std::forward<Value>(value);
  v->_readOnly = readOnly;
  return true;
}

// One local scope with its enclosing scope (not owned; null for the
// outermost, and it outlives this one). Names are compared exactly: callers
// pass lower case. A name is looked up in this scope, then in each parent.
//
// A lookup costs the same at any depth and with any number of names
// (shallow binding): the scopes of one chain, the active one, have their
// variables entered as bindings of their interned names, so that each name
// knows its innermost binding in the chain, and each binding the one it
// hides. A lookup from another scope first makes that scope's chain the
// active one: the scopes that the two chains do not share leave it,
// innermost first, and join it, outermost first. Frames, loops and nested
// evaluations hang each new scope under the one that runs, so a change of
// chain mostly costs the bindings of the one scope that comes or goes; a
// scope away from the chain (another machine's, one the debugger looks
// into) costs the bindings of the scopes between once. A scope changes its
// table only when it is the innermost of the chain or outside it, so that
// no binding of a scope further in hides one that moves.
//
// _vars may be read directly. It may be changed directly only while the
// scope is outside the chain: a new scope, or after Detach.
class GameVarSpace : public IEvaluatorVariables
{
public:
  GameVariableMap _vars;
  GameVarSpace *_parent;

  explicit GameVarSpace(GameVarSpace *parent = nullptr) : _parent(parent) {}
  ~GameVarSpace() override { Detach(); }
  GameVarSpace(const GameVarSpace &) = delete;
  GameVarSpace &operator=(const GameVarSpace &) = delete;

  // The variable of that name in this scope or the nearest parent, else null.
  const GameVariable *Find(const VarName &name) const
  {
    if (ActiveScope != this) Activate();
    return name._innermost;
  }
  const GameVariable *Find(const NameKey &name) const;
  // This scope, then each parent; a miss gives a copy of NilValue and false.
  bool VarGet(const VarName &name, GameValue &value) const { return Got(Find(name), value); }
  bool VarGet(const NameKey &name, GameValue &value) const { return Got(Find(name), value); }
  // Declares the name in this scope (holding nil) unless it is there already.
  void VarLocal(const VarName &name);
  void VarLocal(const NameKey &name) { VarLocal(*InternName(name.Text())); }
  // Changes the nearest scope that has the name (false), else adds it here (true).
  bool VarSet(const VarName &name, const GameValue &value, bool readOnly);
  bool VarSet(const NameKey &name, const GameValue &value, bool readOnly)
  {
    return VarSet(*InternName(name.Text()), value, readOnly);
  }
  // VarLocal, then VarSet: the name is set in this scope, never in a parent.
  // A scope that holds nothing yet (a call's, taking its argument) only
  // adds, joining the chain first when that is free, so that the variable
  // is bound as it is added.
  void VarSetHere(const VarName &name, const GameValue &value, bool readOnly)
  {
    if (_vars.Count() > 0) return SetHere(name, value, readOnly);
    AddFirst(name, value, readOnly);
  }
  // The same, taking the value (a call's argument, which the call lets go).
  void VarSetHere(const VarName &name, GameValue &&value, bool readOnly)
  {
    if (_vars.Count() > 0) return SetHere(name, value, readOnly);
    AddFirst(name, std::move(value), readOnly);
  }
  void VarSetHere(const NameKey &name, const GameValue &value, bool readOnly)
  {
    VarSetHere(*InternName(name.Text()), value, readOnly);
  }
  // VarSetHere for a scope that holds nothing and is in no chain: a frame
  // just made (Make), taking its argument. Inline: every call.
  void BindFirst(const VarName &name, GameValue &&value, bool readOnly)
  {
    JoinIfFree();
    GameVariable &v = _vars.EmplaceIntoEmpty(name.Hash(), name, std::move(value), readOnly);
    if (_active) Bind(v);
  }
  void Reset();
  // Makes the chain of this scope the active one when that costs nothing:
  // the scope holds no variable and hangs under the chain's innermost scope
  // (a frame's scope as its frame begins to run). A lookup from it then
  // finds its chain active.
  void JoinIfFree()
  {
    if (!_active && _parent == ActiveScope && _vars.Count() == 0)
    {
      _active = true;
      ActiveScope = this;
    }
  }
  // Takes the scope, and the scopes below it in the chain, out of the
  // active chain, so that its table may be filled directly (a load).
  void Detach()
  {
    if (!_active) return;
    LeaveChain();
    UnbindAll();
  }
  // Detach, then every variable goes and the table is as a new one's,
  // holding no storage (a frame kept for reuse). Inline: every frame that
  // goes; its few variables leave the chain and go in one pass.
  [[gnu::always_inline]] void Empty()
  {
    if (_active) LeaveChain();
    if (_vars.HoldsStorage()) DropStorage();
    else if (_vars.Count() == 1) _vars.ResetOne(Unbind);
    else if (_vars.Count() > 1) DropInline();
  }

private:
  // The innermost scope of the active chain (null: no chain).
  static GameVarSpace *ActiveScope;
  bool _active = false; // in the active chain

  static bool Got(const GameVariable *v, GameValue &value)
  {
    value = v ? v->_value : NilValue;
    return v != nullptr;
  }
  // A scope of the chain, and the scopes below it, leave the chain; its own
  // variables stay bindings until the caller unbinds them. Inline: every
  // frame's scope leaves when the frame goes, mostly as the innermost one.
  void LeaveChain()
  {
    if (ActiveScope != this) BecomeInnermost();
    _active = false;
    ActiveScope = _parent;
  }
  // Makes the chain of this scope the active one.
  void Activate() const;
  // For a scope of the active chain: the scopes below it leave the chain.
  void BecomeInnermost();
  // Enters the variable as its name's innermost binding.
  static void Bind(GameVariable &v)
  {
    VarName &name = *v._interned;
    v._shadowed = name._innermost;
    v._bound = true;
    name._innermost = &v;
  }
  // The variable is no binding any more (when it was one).
  static void Unbind(GameVariable &v)
  {
    if (!v._bound) return;
    v._interned->_innermost = v._shadowed;
    v._bound = false;
  }
  // Inline, with the walk over the variables apart: most scopes hold none.
  void UnbindAll()
  {
    if (_vars.Count() > 0) UnbindEach();
  }
  // Gives every variable the record of its name (a table filled directly
  // has none yet).
  void InternNames()
  {
    if (_vars.Count() > 0) InternEach();
  }
  // Joins the chain below the scopes in it: its variables become bindings.
  void Join()
  {
    if (_vars.Count() > 0) BindEach();
    _active = true;
  }
  void UnbindEach();
  void InternEach();
  // Empty for a table that holds storage of its own (more variables than
  // fit in the table itself): apart, so that Empty's common road stays small.
  [[gnu::noinline]] void DropStorage();
  // Empty for more than one variable held in the table itself: apart too,
  // so that the common road (none, or a call's one argument) keeps few
  // registers.
  [[gnu::noinline]] void DropInline();
  void BindEach();
  GameVariable &Add(const VarName &name, const GameValue &value, bool readOnly);
  // Add for the first variable of an empty scope (no lookup), which joins
  // the chain first when that is free. Inline: a call binds its argument so.
  template <class Value>
  void AddFirst(const VarName &name, Value &&value, bool readOnly)
  {
    JoinIfFree();
    if (_active && ActiveScope != this) BecomeInnermost();
    GameVariable &v = _vars.EmplaceFirst(name.Hash(), name, std::forward<Value>(value), readOnly);
    if (_active) Bind(v);
  }
  // VarSetHere in a scope that holds variables.
  void SetHere(const VarName &name, const GameValue &value, bool readOnly);
};

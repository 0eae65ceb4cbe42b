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

namespace
{
// Bumped whenever a watched scope gains a name of that hash slot: a
// remembered lookup of a name made before it may be out of date.
constexpr unsigned EpochSlots = 4096;
uint64_t NameEpochs[EpochSlots];
uint64_t &NameEpoch(const NameKey &name) { return NameEpochs[name.Hash() % EpochSlots]; }

uint64_t LastLife = 0;

// A lookup remembered only once it walks past this many scopes: shorter
// walks cost less than remembering them.
constexpr int ShortcutAfter = 8;
} // namespace

// Where lookups from a scope that walked far found names held further up
// (or that no scope above held them). An answer holds while no scope gains
// the name and the scope that held it is not emptied.
class ScopeShortcuts
{
  struct Shortcut
  {
    RString name;
    const GameVarSpace *holder = nullptr;
    uint64_t holderLife = 0;
    uint64_t nameEpoch = 0;

    Shortcut() = default;
    Shortcut(RString n, const GameVarSpace *h, uint64_t life, uint64_t epoch)
      : name(std::move(n)), holder(h), holderLife(life), nameEpoch(epoch)
    {
    }
  };
  struct Traits : ReplaceByAssignment
  {
    static const char *GetKey(const Shortcut &s) { return s.name.Data(); }
    static const Shortcut &NotFound()
    {
      static const Shortcut none;
      return none;
    }
  };
  NameHashMap<Shortcut, Traits> _shortcuts;

public:
  // True with the holder (null for none) when an answer for the name holds.
  bool Find(const NameKey &name, const GameVarSpace *&holder) const
  {
    const Shortcut *s = _shortcuts.Find(name);
    if (!s || s->nameEpoch != NameEpoch(name) || (s->holder && s->holder->Life() != s->holderLife)) return false;
    holder = s->holder;
    return true;
  }
  void Remember(const NameKey &name, const GameVarSpace *holder)
  {
    uint64_t life = holder ? holder->Life() : 0;
    if (Shortcut *s = _shortcuts.Find(name)) *s = Shortcut(s->name, holder, life, NameEpoch(name));
    else _shortcuts.EmplaceAbsent(name.Hash(), name.String(), holder, life, NameEpoch(name));
  }
  void Clear() { _shortcuts.Reset(); }
};

GameVarSpace::GameVarSpace(GameVarSpace *parent) : _parent(parent), _life(++LastLife) {}

GameVarSpace::~GameVarSpace() = default;

void GameVarSpace::Reset()
{
  _vars.Reset();
  _life = ++LastLife;
  if (_shortcuts) _shortcuts->Clear();
}

GameVariable *GameVarSpace::Holder(const NameKey &name) const
{
  GameVariable *found = nullptr;
  const GameVarSpace *holder = nullptr, *end = nullptr;
  int walked = 0;
  for (const GameVarSpace *scope = this; scope; scope = scope->_parent, ++walked)
  {
    end = scope;
    if ((found = const_cast<GameVarSpace *>(scope)->_vars.Find(name)))
    {
      holder = scope;
      break;
    }
    if (scope->_shortcuts && scope->_shortcuts->Find(name, holder))
    {
      if (holder) found = const_cast<GameVarSpace *>(holder)->_vars.Find(name);
      break;
    }
    end = nullptr;
  }
  // A long walk is remembered in every scope it passed, so that the walks
  // from scopes below them (recursion) stop soon; the scopes above each are
  // watched from then on. Remembering is only a saving: without memory for
  // it, the walks stay as they are.
  if (walked > ShortcutAfter) try
    {
      for (const GameVarSpace *scope = this; scope != end; scope = scope->_parent)
      {
        if (!scope->_shortcuts) scope->_shortcuts = std::make_unique<ScopeShortcuts>();
        scope->_shortcuts->Remember(name, holder);
        if (scope->_parent) scope->_parent->_watched = true;
      }
    }
    catch (const std::bad_alloc &)
    {
    }
  return found;
}

const GameVariable *GameVarSpace::Find(const NameKey &name) const { return Holder(name); }

bool GameVarSpace::VarGet(const NameKey &name, GameValue &value) const
{
  const GameVariable *v = Find(name);
  value = v ? v->_value : NilValue;
  return v != nullptr;
}

std::atomic<bool> GameVarSpace::_plainNamesHeld{false};

void GameVarSpace::NoteName(const char *name)
{
  if (name[0] != '_') _plainNamesHeld.store(true, std::memory_order_relaxed);
}

void GameVarSpace::NoteNames(const GameVariableMap &vars)
{
  vars.ForEach([](const GameVariable &v) {
    NoteName(v._name.Data());
    ++NameEpoch(NameKey(v._name));
  });
}

void GameVarSpace::Add(const NameKey &name, const GameValue &value, bool readOnly)
{
  NoteName(name.Text());
  // Only a lookup that walked through this scope can have remembered that
  // it does not hold the name.
  if (_watched) ++NameEpoch(name);
  _vars.EmplaceAbsent(name.Hash(), name.String(), value, readOnly);
}

void GameVarSpace::VarLocal(const NameKey &name)
{
  if (!_vars.Find(name)) Add(name, NilValue, false);
}

bool GameVarSpace::VarSet(const NameKey &name, const GameValue &value, bool readOnly)
{
  if (GameVariable *v = Holder(name))
  {
    v->_value = value;
    v->_readOnly = readOnly;
    return false;
  }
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

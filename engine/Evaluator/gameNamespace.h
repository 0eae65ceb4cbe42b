#pragma once
#include "engine/Evaluator/gameVariables.h"

class GameState;

// A global namespace: a named set of variables that is itself a script value.
// It holds a reference to itself, so references never destroy it: whoever
// made it destroys it. A namespace with a name made for an engine is listed
// in the engine's named namespaces until it is destroyed.
class GameDataNamespace : public GameData, public IEvaluatorNamespace
{
  GameVariableMap _vars;
  RString _name;
  GameState *_engine = nullptr;

public:
  GameDataNamespace(GameState *engine, const RString &name);
  ~GameDataNamespace() override;
  GameDataNamespace(const GameDataNamespace &) = delete;

  const RString &GetName() const { return _name; }
  // The engine is going away: the namespace is no longer listed anywhere.
  void DetachEngine() { _engine = nullptr; }
  const GameVariableMap &GetVariables() const { return _vars; }
  GameVariableMap &GetVariables() { return _vars; }

  const GameVariable *Find(const NameKey &name) const { return _vars.Find(name); }
  // Find through the slot that the name's record keeps for this table.
  GameVariable *Find(const VarName &name)
  {
    VarName &record = const_cast<VarName &>(name);
    if (record._globalLayout != _vars.Layout())
    {
      record._global = _vars.Find(name.Key());
      record._globalLayout = _vars.Layout();
    }
    return record._global;
  }
  bool VarGet(const NameKey &name, GameValue &value) const;
  // Replaces an existing variable (false) or adds one (true).
  bool VarSet(const NameKey &name, const GameValue &value, bool readOnly);
  bool VarSet(const NameKey &name, GameValue &&value, bool readOnly)
  {
    return !ChangeVariable(_vars, name, std::move(value), readOnly) && VarAdd(name, std::move(value), readOnly);
  }
  // VarSet through the name's slot.
  bool VarSet(const VarName &name, GameValue &&value, bool readOnly)
  {
    GameVariable *v = Find(name);
    if (!v) return VarAdd(name.Key(), std::move(value), readOnly);
    v->_value = std::move(value);
    v->_readOnly = readOnly;
    return false;
  }
  void Reset() { _vars.Reset(); }

  const GameType &GetType() const override { return GameNamespace; }
  GameData *Clone() const override { return nullptr; }
  RString GetText() const override { return "Namespace"; }
  const char *GetTypeName() const override { return "namespace"; }
  int Serialize(ParamArchive &ar) override;

private:
  // VarSet for a name that may be absent (the table looks again).
  bool VarAdd(const NameKey &name, GameValue &&value, bool readOnly);
};

// The namespace "default", used whenever a caller names none.
extern GameDataNamespace DefaultNamespace;

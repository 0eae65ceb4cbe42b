#pragma once
#include "engine/Evaluator/callStackItem.h"

// The loop frames: each runs its condition and body as sub-frames, one at a
// time, keeps its own counters, and ends when its condition fails, its items
// are used up or a break reaches it. A loop that could run without end
// meets the engine's pass limit (GameState::LoopPassAllowed); the pass
// counts are not saved with the frame.

// A loop takes a break that names no scope (or its own scope name); the
// break value becomes the loop's result.
class CallStackItemLoop : public CallStackItem
{
public:
  using CallStackItem::CallStackItem;
  bool OnBreak(GameState &state, VMContext &vm) override;

protected:
  // The loop's next Execute finishes it.
  virtual void SetFinished() = 0;
};

// while condition do body
class CallStackItemRepeat : public CallStackItemLoop
{
public:
  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _statement;
  int _phase = 0;
  int _iter = 0;
  int _maxIters = 0; // 0: no cap

  CallStackItemRepeat(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                      GameDataCode *condition, GameDataCode *statement, int maxIters);
  CallStackItemRepeat(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state);

  GameInstruction *Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "repeat"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == 0 ? 1 : _phase == 1 ? 2 : 0; }

protected:
  void SetFinished() override { _phase = 3; }

private:
  int PushCondition(GameState &state, VMContext &vm);
};

// code count array: how many items the code answers true for
class CallStackItemArrayCount : public CallStackItemLoop
{
public:
  Ref<GameDataCode> _code;
  GameValue _array;
  int _i = 0;
  int _result = 0;
  bool _breaked = false;
  int _itemsAtStart = -1; // noted at the first pass

  CallStackItemArrayCount(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                          GameDataCode *code, const GameValue &array);
  CallStackItemArrayCount(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state);

  GameInstruction *Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "arrayCount"; }
  int Serialize(ParamArchive &ar) override;

protected:
  void SetFinished() override { _breaked = true; }
};

// code forEach array
class CallStackItemArrayForEach : public CallStackItemLoop
{
public:
  Ref<GameDataCode> _code;
  GameValue _array;
  int _i = 0;
  bool _breaked = false;
  int _itemsAtStart = -1; // noted at the first pass

  CallStackItemArrayForEach(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                            GameDataCode *code, const GameValue &array);
  CallStackItemArrayForEach(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state);

  GameInstruction *Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "arrayForEach"; }
  int Serialize(ParamArchive &ar) override;

protected:
  void SetFinished() override { _breaked = true; }
};

// for "name" from a to b step c do code: the variable lives in the loop
// frame's own scope; the bound is exclusive (the built-in adds half a step).
class CallStackItemForBASIC : public CallStackItemLoop
{
public:
  RString _varName; // lower case
  float _varValue = 0.0f;
  float _to = 0.0f;
  float _step = 0.0f;
  Ref<GameDataCode> _code;
  bool _passed = false;
  bool _breaked = false;
  long long _passes = 0;

  CallStackItemForBASIC(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                        const RString &varName, float from, float to, float step, GameDataCode *code);
  CallStackItemForBASIC(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state);

  GameInstruction *Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "forBASIC"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _passed || _breaked ? 0 : 1; }

protected:
  void SetFinished() override { _breaked = true; }
};

// for [init, condition, update] do body: the initialisation runs in this
// frame itself, so its local variables are seen by the other three codes.
class CallStackItemForC : public CallStackItemLoop
{
public:
  Ref<GameDataCode> _init;
  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _update;
  Ref<GameDataCode> _code;
  int _phase = 0;
  int _ip = 0;
  long long _passes = 0;

  CallStackItemForC(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                    GameDataCode *init, GameDataCode *condition, GameDataCode *update, GameDataCode *code);
  CallStackItemForC(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state);

  GameInstruction *Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "forC"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == 3 ? 1 : _phase == 1 ? 2 : 0; }
  void SetBreakpoint(const Breakpoint &bp) override;

protected:
  void SetFinished() override { _phase = 4; }
};

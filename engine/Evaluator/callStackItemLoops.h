#pragma once
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"

// The debug name of a counted loop's body frames.
extern const RString ForBodyBasicName;

// Whether CheckSubFrameStack would take an ended sub-frame's values over
// base without an error.
inline bool SubFrameStackFits(const VMContext &vm, int base)
{
  return vm.StackSize() == base || vm.StackSize() == base + 1;
}

// Whether the current context is frame's own and clean, as a fresh one
// begins: RenewContext would leave it as it is.
[[gnu::always_inline]] inline bool OwnContextIsClean(const GameState &state, const CallStackItem &frame)
{
  const GameEvaluator *context = state.GetContext();
  return context == &frame._context && state.GetContextDepth() > 1 && context->IsClean();
}

// Whether frame, which has run its code to the end, may run the next pass
// of the loop below it in place (NextPassInPlace) rather than in a fresh
// frame: it is a pass of that loop, no debugger or breakpoint sees the
// frames, and its context renews as a fresh one would begin.
inline bool MayRunNextPassInPlace(GameState &state, const VMContext &vm, CallStackItemData &frame)
{
  return frame._loopPass && frame._code && frame._ip == frame._code->GetCode().Size() && vm.MayReuseFrames() &&
         state.RenewContext(&frame._vars);
}

// Whether sub, a pass of loop running the loop's body code, has run it to
// its end and is as Restart would leave it on base but for its variables:
// on that base, without a scope name, in its own clean context (which
// RenewContext leaves as it is), no debugger or breakpoint seeing frames,
// and with the file and line a restart gives it (only a debugger writes
// them). The debug name and the code need no test: only Make and Restart
// set them, and a pass gets them from its loop.
[[gnu::always_inline]] inline bool PassEndsAsRestarted(const GameState &state, const VMContext &vm,
                                                       const CallStackItem &loop, const CallStackItemData &sub,
                                                       int base, const GameDataCode &body)
{
  return sub._ip == body.GetCode().Size() && sub._stackBottom == base && !sub._scopeName.GetBody() &&
         sub._debugLine == 0 && sub._debugFile.GetBody() == loop._debugFile.GetBody() && vm.MayReuseFrames() &&
         OwnContextIsClean(state, sub);
}

// The loop frames: each runs its condition and body as sub-frames, one at a
// time, keeps its own counters, and ends when its condition fails, its items
// are used up or a break reaches it. A loop that could run without end
// meets the engine's pass limit (GameState::LoopPassAllowed); the pass
// counts are not saved with the frame.

// A loop takes a break that names no scope (or its own scope name); the
// break value becomes the loop's result. Each kind runs its next pass in
// the ended pass's frame (NextPassInPlace) only where Execute would push
// that pass without an error, a suspension or asking the pass limit past
// its end; everything else goes through Execute.
class CallStackItemLoop : public CallStackItem
{
public:
  using CallStackItem::CallStackItem;
  bool OnBreak(GameState &state, VMContext &vm) override;

protected:
  // The loop's next Execute finishes it.
  virtual void SetFinished() = 0;

  // Whether the body begins with a statement boundary, which a pass may
  // start past where nothing can see it go by: found at the first such
  // pass (the loop's body is set before it runs and stays).
  [[gnu::always_inline]] bool BodyStart(const GameDataCode *body)
  {
    if (_bodyStart < 0)
    {
      const CompiledCode *code = body ? body->GetCode().Code() : nullptr;
      _bodyStart = code && code->Size() > 0 && code->Kind(0) == InstructionKind::NewExpression;
    }
    return _bodyStart;
  }
  // BodyStart as found, without finding it: false before it was found.
  bool BodyStartFound() const { return _bodyStart == 1; }
  // How many values the ended pass left above base: 0 or 1 where
  // CheckSubFrameStack takes them without an error, else more.
  static unsigned ValuesAbove(const VMContext &vm, int base) { return static_cast<unsigned>(vm.StackSize() - base); }
  // Starts the ended pass sub again on base as the next pass of a body
  // that BodyStart found to begin with a boundary (the run can see none):
  // past it, the ended pass's value (above: ValuesAbove, 0 or 1) dropped as
  // the boundary drops it.
  static void StartPastBoundary(VMContext &vm, CallStackItemData &sub, int base, unsigned above)
  {
    if (above) vm._stack.DeleteLast();
    sub._ip = 1;
    sub._stackLast = base + 1;
  }

private:
  int _bodyStart = -1;
};

// while condition do body
class CallStackItemRepeat : public CallStackItemLoop
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    Start = 0,       // nothing yet, or resumed after a suspension: the condition runs next
    InCondition = 1, // the condition
    InBody = 2,      // the body
    AfterBreak = 3,  // a break ended the loop
  };

  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _statement;
  Phase _phase = Start;
  int _iter = 0;
  int _maxIters = 0; // 0: no cap

  CallStackItemRepeat(const FrameOrigin &origin, GameDataCode *condition, GameDataCode *statement, int maxIters);
  explicit CallStackItemRepeat(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "repeat"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == Start ? 1 : _phase == InCondition ? 2 : 0; }
  bool NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub) override;

protected:
  void SetFinished() override { _phase = AfterBreak; }

private:
  // What follows a body: the condition again, a suspension or the end.
  enum Next
  {
    Again,
    Pause,
    Stop,
  };
  Next AfterPass(const VMContext &vm, int passes) const;
  int PushCondition(GameState &state, VMContext &vm);
};

// The "_x" of a forEach or count body's scope where a pass may give it the
// next item in place: the scope's only variable, still read-only, in a
// pass frame as Restart would leave it on base (PassEndsAsRestarted). The
// variable is found once while the scope's table keeps its layout.
class ReusableItem
{
public:
  GameVariable *Find(const GameState &state, const VMContext &vm, const CallStackItem &loop, CallStackItemData &sub,
                     int base, const GameDataCode *body);
  // Starts sub again on base as the next pass of body with item as its
  // "_x": in place where Find finds it, else restarted and bound afresh.
  void Restart(const GameState &state, const VMContext &vm, const CallStackItem &loop, CallStackItemData &sub,
               int base, GameDataCode *body, const RString &debugName, const GameValue &item);

private:
  uint64_t _layout = 0;
  GameVariable *_item = nullptr;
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

  CallStackItemArrayCount(const FrameOrigin &origin, GameDataCode *code, const GameValue &array);
  explicit CallStackItemArrayCount(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "arrayCount"; }
  int Serialize(ParamArchive &ar) override;
  bool NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub) override;

protected:
  void SetFinished() override { _breaked = true; }

private:
  ReusableItem _item;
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

  CallStackItemArrayForEach(const FrameOrigin &origin, GameDataCode *code, const GameValue &array);
  explicit CallStackItemArrayForEach(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "arrayForEach"; }
  int Serialize(ParamArchive &ar) override;
  bool NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub) override;
  // The next pass as a jump, where nothing can see a statement boundary go
  // by: when the ended pass left its frame as Restart would, its scope
  // holding only "_x", that variable takes the next item and the body
  // starts again. False, having changed nothing, otherwise (NextPassInPlace
  // then decides).
  bool JumpToNextPass(GameState &state, VMContext &vm, CallStackItemData &sub);

protected:
  void SetFinished() override { _breaked = true; }

private:
  ReusableItem _item;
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

  CallStackItemForBASIC(const FrameOrigin &origin, const RString &varName, float from, float to, float step,
                        GameDataCode *code);
  explicit CallStackItemForBASIC(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "forBASIC"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _passed || _breaked ? 0 : 1; }
  bool NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub) override
  {
    return StepInPlace(state, vm, sub);
  }
  // NextPassInPlace inline, for the run loop, which takes a counted loop's
  // passes without the virtual call. With pastBoundary (nothing can see a
  // statement boundary go by: no suspension, debugger, timing or budget), a
  // body that begins with one starts past it, the last pass's value dropped
  // as the boundary drops it.
  [[gnu::always_inline]] bool StepInPlace(GameState &state, VMContext &vm, CallStackItemData &sub,
                                          bool pastBoundary = false);
  // The next pass as a jump, for the run loop where StepInPlace would be
  // told pastBoundary: when the ended pass left its frame as Restart would
  // leave it (at the end of this loop's code, on the loop's base, with its
  // names, no local, no scope name, at most its value above the base, a
  // context that renews) and the variable holds a number that only it
  // holds, the counter steps, that number takes the new value and the body
  // goes on past its first statement boundary. False otherwise, having
  // changed nothing that StepInPlace would not: it then decides.
  [[gnu::always_inline]] bool JumpToNextPass(GameState &state, VMContext &vm, CallStackItemData &sub);

protected:
  void SetFinished() override { _breaked = true; }

private:
  Ref<VarName> _var;
  // The variable in the loop's own scope, found once while the table of
  // that scope keeps its layout (NameHashMap::Layout).
  uint64_t _ownLayout = 0;
  GameVariable *_own = nullptr;

  // The variable's name, interned at the first use.
  const VarName &Var()
  {
    if (!_var) _var = InternName(_varName);
    return *_var;
  }
  // The variable in the loop's own scope, else null.
  [[gnu::always_inline]] GameVariable *OwnVariable()
  {
    if (_ownLayout != _vars._vars.Layout())
    {
      _own = _vars._vars.Find(Var().Key());
      _ownLayout = _vars._vars.Layout();
    }
    return _own;
  }
  // After a pass, from the variable found as current: its next value, false
  // when the variable is gone or no longer a number (the loop ends quietly).
  bool FollowingValue(const GameVariable *current, float &value) const;
  [[gnu::always_inline]] bool InRange(float value) const { return _step >= 0.0f ? value < _to : value > _to; }
};

// for [init, condition, update] do body: the initialisation runs in this
// frame itself, so its local variables are seen by the other three codes.
class CallStackItemForC : public CallStackItemLoop
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    InInit = 0,      // the frame runs the init's instructions itself
    InCondition = 1, // the condition
    InBody = 2,      // the body
    InUpdate = 3,    // the update: the condition runs next
    AfterBreak = 4,  // a break ended the loop
  };

  Ref<GameDataCode> _init;
  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _update;
  Ref<GameDataCode> _code;
  Phase _phase = InInit;
  int _ip = 0;
  long long _passes = 0;

  CallStackItemForC(const FrameOrigin &origin, GameDataCode *init, GameDataCode *condition, GameDataCode *update,
                    GameDataCode *code);
  explicit CallStackItemForC(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "forC"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == InUpdate ? 1 : _phase == InCondition ? 2 : 0; }
  void SetBreakpoint(const Breakpoint &bp) override;
  bool NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub) override;

protected:
  void SetFinished() override { _phase = AfterBreak; }
};

inline bool CallStackItemForBASIC::StepInPlace(GameState &state, VMContext &vm, CallStackItemData &sub,
                                               bool pastBoundary)
{
  if (_breaked || !_passed || !SubFrameStackFits(vm, _stackBottom)) return false;
  // The variable where Execute finds it first, in the loop's own scope; it
  // is set there again.
  GameVariable *own = OwnVariable();
  if (!own) return false;
  // A plain number, the common case, is read without the virtual calls.
  GameDataScalar *number = PlainScalar(own->_value);
  float value;
  if (number) value = number->GameDataScalar::GetScalar() + _step;
  else if (!FollowingValue(own, value)) return false;
  if (!InRange(value) || value + _step == value || _passes >= state.GetMaxLoopPasses()) return false;
  _varValue = value;
  ++_passes;
  // A number that only the variable holds takes the new value in place.
  if (number && number->RefCounter() == 1) number->SetScalar(_varValue);
  else own->_value = GameValue(_varValue);
  own->_readOnly = false;
  if (pastBoundary && BodyStart(_code))
  {
    if (vm.StackSize() > _stackBottom) vm._stack.DeleteLast();
    sub.Restart(_code, vm.StackSize(), ForBodyBasicName);
    sub._ip = 1;
    return true;
  }
  if (vm.StackSize() == _stackBottom) vm.Push(GameValue()); // as CheckSubFrameStack does
  sub.Restart(_code, vm.StackSize() - 1, ForBodyBasicName);
  return true;
}

inline bool CallStackItemForBASIC::JumpToNextPass(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  // BodyStart is found (the code is there) once a pass has started past
  // the boundary through StepInPlace. No break reaches the loop while a
  // pass runs.
  const unsigned above = ValuesAbove(vm, _stackBottom);
  if (!BodyStartFound() || above > 1u || sub._vars._vars.Count() != 0 ||
      !PassEndsAsRestarted(state, vm, *this, sub, _stackBottom, *_code))
    return false;
  GameVariable *own = OwnVariable();
  GameData *data = own ? own->_value.GetData() : nullptr;
  if (!data || &typeid(*data) != &typeid(GameDataScalar) || data->RefCounter() != 1) return false;
  auto *number = static_cast<GameDataScalar *>(data);
  const float value = number->Value() + _step;
  if (!InRange(value) || value + _step == value || _passes >= state.GetMaxLoopPasses()) return false;
  _varValue = value;
  ++_passes;
  number->SetScalar(value);
  own->_readOnly = false;
  StartPastBoundary(vm, sub, _stackBottom, above);
  return true;
}

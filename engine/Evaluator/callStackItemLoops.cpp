#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include <typeinfo>

namespace
{
// The debug names of the sub-frames, made once.
const RString WhileCommandName("While command");
const RString WhileConditionName("While condition");
const RString WhileBodyName("While body");
const RString CountCommandName("Count command");
const RString CountBodyName("Count body");
const RString ForEachCommandName("ForEach command");
const RString ForEachBodyName("ForEach body");
const RString ForCommandBasicName("For command (BASIC)");
const RString ForCommandCName("For command (C)");
const RString ForConditionCName("For condition (C)");
const RString ForBodyCName("For body (C)");
const RString ForUpdateCName("For update (C)");

// The name of a forEach or count body's item.
const Ref<VarName> ItemName = InternName("_x");

// Pushes a sub-frame for code, a pass of the loop; Pushed, or Finished when
// the machine refused it.
int PushSub(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom, const RString &debugName,
            CallStackItemData **made = nullptr)
{
  CallStackItemData *frame = PushCodeFrame(state, vm, code, stackBottom, debugName);
  if (made) *made = frame;
  if (!frame) return CallStackItem::Finished;
  frame->_loopPass = true;
  return CallStackItem::Pushed;
}

// A body sub-frame with the current item as the read-only variable "_x".
int PushItemBody(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom, const RString &debugName,
                 const GameValue &item)
{
  CallStackItemData *frame;
  int result = PushSub(state, vm, code, stackBottom, debugName, &frame);
  if (frame) frame->_vars.VarSetHere(*ItemName, item, true);
  return result;
}

// The same body restarted in the frame of the pass that ended.
void RestartItemBody(CallStackItemData &frame, GameDataCode *code, int stackBottom, const RString &debugName,
                     const GameValue &item)
{
  frame.Restart(code, stackBottom, debugName);
  frame._vars.VarSetHere(*ItemName, item, true);
}

// Whether a pass of a forEach or count may take item i without asking the
// pass limit: one of the items the array had at the first pass.
bool ItemFromStart(int i, int count, int itemsAtStart) { return i < count && i < itemsAtStart; }

// Whether the condition's value on top of the stack holds without an error.
bool ConditionHolds(const VMContext &vm)
{
  const GameValue &value = vm._stack.Last();
  return value.GetType().Intersects(GameBool) && value.GetBool();
}

// Whether a forEach or count may take item i of count items: the items
// the array had when the loop began (noted at the first pass) always; an
// item the body added counts as a pass against the pass limit.
bool GrowthAllowed(GameState &state, int i, int count, int &itemsAtStart)
{
  if (itemsAtStart < 0) itemsAtStart = count;
  return i < itemsAtStart || state.LoopPassAllowed(static_cast<long long>(i) - itemsAtStart + 1);
}

// Pops a condition's value: true when it holds. A value that cannot be a
// boolean records TYPE and sets failed.
bool PopCondition(GameState &state, VMContext &vm, bool &failed)
{
  GameValue value = vm.Pop();
  failed = !value.GetType().Intersects(GameBool);
  if (failed)
  {
    state.TypeError(GameBool, value.GetType());
    return false;
  }
  return value.GetBool();
}
} // namespace

const RString ForBodyBasicName("For body (BASIC)");

bool CallStackItemLoop::OnBreak(GameState &state, VMContext &vm)
{
  if (!vm._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, vm);
  TakeBreakValue(state, vm);
  SetFinished();
  return true;
}

// Inline in this file's passes.
[[gnu::always_inline]] inline GameVariable *ReusableItem::Find(const GameState &state, const VMContext &vm,
                                                               const CallStackItem &loop, CallStackItemData &sub,
                                                               int base, const GameDataCode *body)
{
  GameVariableMap &vars = sub._vars._vars;
  if (!body || vars.Count() != 1 || !PassEndsAsRestarted(state, vm, loop, sub, base, *body)) return nullptr;
  if (_layout != vars.Layout())
  {
    _item = vars.Find(ItemName->Key());
    _layout = vars.Layout();
  }
  return _item && _item->_readOnly ? _item : nullptr;
}

void ReusableItem::Restart(const GameState &state, const VMContext &vm, const CallStackItem &loop,
                           CallStackItemData &sub, int base, GameDataCode *body, const RString &debugName,
                           const GameValue &item)
{
  if (GameVariable *x = Find(state, vm, loop, sub, base, body))
  {
    // As the restart would leave the frame, with the item bound afresh.
    x->_value = item;
    sub._ip = 0;
    sub._stackLast = base + 1;
  }
  else RestartItemBody(sub, body, base, debugName, item);
}

// Repeat

CallStackItemRepeat::CallStackItemRepeat(const FrameOrigin &origin, GameDataCode *condition, GameDataCode *statement,
                                         int maxIters)
  : CallStackItemLoop(origin, WhileCommandName), _condition(condition), _statement(statement), _maxIters(maxIters)
{
}

CallStackItemRepeat::CallStackItemRepeat(const FrameOrigin &origin) : CallStackItemLoop(origin, WhileCommandName) {}

int CallStackItemRepeat::PushCondition(GameState &state, VMContext &vm)
{
  // The placeholder or the last body value stays below the condition's value.
  _phase = InCondition;
  return PushSub(state, vm, _condition, vm.StackSize(), WhileConditionName);
}

InstructionRef CallStackItemRepeat::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  switch (_phase)
  {
  case Start:
    result = PushCondition(state, vm);
    return nullptr;
  case InCondition:
  {
    if (vm.StackSize() != _stackBottom + 2)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    bool failed;
    if (!PopCondition(state, vm, failed)) return nullptr;
    _phase = InBody;
    result = PushSub(state, vm, _statement, vm.StackSize() - 1, WhileBodyName);
    return nullptr;
  }
  case InBody:
    if (!CheckSubFrameStack(state, vm, _stackBottom)) return nullptr;
    switch (AfterPass(vm, ++_iter))
    {
    case Again:
      result = PushCondition(state, vm);
      return nullptr;
    case Pause:
      _phase = Start;
      result = Suspend;
      return nullptr;
    default:
      return nullptr;
    }
  default:
    return nullptr;
  }
}

CallStackItemRepeat::Next CallStackItemRepeat::AfterPass(const VMContext &vm, int passes) const
{
  if (_maxIters == 0) return Again;
  if (vm._canSuspend) return passes % _maxIters == 0 ? Pause : Again;
  // Without suspension the loop stops quietly at the cap.
  return passes >= _maxIters ? Stop : Again;
}

bool CallStackItemRepeat::NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  if (_phase == InCondition)
  {
    if (vm.StackSize() != _stackBottom + 2 || !ConditionHolds(vm)) return false;
    vm.Pop();
    _phase = InBody;
    sub.Restart(_statement, vm.StackSize() - 1, WhileBodyName);
    return true;
  }
  if (_phase != InBody || !SubFrameStackFits(vm, _stackBottom) || AfterPass(vm, _iter + 1) != Again) return false;
  CheckSubFrameStack(state, vm, _stackBottom);
  ++_iter;
  _phase = InCondition;
  sub.Restart(_condition, vm.StackSize(), WhileConditionName);
  return true;
}

// ArrayCount

CallStackItemArrayCount::CallStackItemArrayCount(const FrameOrigin &origin, GameDataCode *code, const GameValue &array)
  : CallStackItemLoop(origin, CountCommandName), _code(code), _array(array)
{
}

CallStackItemArrayCount::CallStackItemArrayCount(const FrameOrigin &origin)
  : CallStackItemLoop(origin, CountCommandName)
{
}

InstructionRef CallStackItemArrayCount::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_breaked) return nullptr;
  int n = vm.StackSize();
  if (_i > 0)
  {
    if (n == _stackBottom + 1)
    {
      bool failed;
      if (PopCondition(state, vm, failed)) ++_result;
      if (failed) return nullptr;
    }
    else if (n != _stackBottom) // none: the body left no value, nothing counted
    {
      state.SetError(EvalGen);
      return nullptr;
    }
  }
  else if (n > _stackBottom) vm.Pop(); // the built-in's placeholder

  // The items are read afresh: the body may change the array.
  const GameArrayType &items = _array.GetArray();
  if (_i < items.Size())
  {
    if (!GrowthAllowed(state, _i, items.Size(), _itemsAtStart)) return nullptr;
    GameValue item = items[_i++];
    result = PushItemBody(state, vm, _code, vm.StackSize(), CountBodyName, item);
    return nullptr;
  }
  vm.Push(GameValue(static_cast<float>(_result)));
  return nullptr;
}

bool CallStackItemArrayCount::NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  int n = vm.StackSize();
  bool counted = n == _stackBottom + 1;
  if (_breaked || _i <= 0 || (!counted && n != _stackBottom)) return false;
  if (counted && !vm._stack.Last().GetType().Intersects(GameBool)) return false;
  const GameArrayType &items = _array.GetArray();
  if (!ItemFromStart(_i, items.Size(), _itemsAtStart)) return false;
  if (counted && vm.Pop().GetBool()) ++_result;
  _item.Restart(state, vm, *this, sub, vm.StackSize(), _code, CountBodyName, items[_i++]);
  return true;
}

// ArrayForEach

CallStackItemArrayForEach::CallStackItemArrayForEach(const FrameOrigin &origin, GameDataCode *code,
                                                     const GameValue &array)
  : CallStackItemLoop(origin, ForEachCommandName), _code(code), _array(array)
{
}

CallStackItemArrayForEach::CallStackItemArrayForEach(const FrameOrigin &origin)
  : CallStackItemLoop(origin, ForEachCommandName)
{
}

InstructionRef CallStackItemArrayForEach::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_breaked || !CheckSubFrameStack(state, vm, _stackBottom)) return nullptr;
  const GameArrayType &items = _array.GetArray();
  if (_i < items.Size() && GrowthAllowed(state, _i, items.Size(), _itemsAtStart))
  {
    GameValue item = items[_i++];
    result = PushItemBody(state, vm, _code, vm.StackSize() - 1, ForEachBodyName, item);
  }
  return nullptr;
}

bool CallStackItemArrayForEach::NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  if (_breaked || !SubFrameStackFits(vm, _stackBottom)) return false;
  const GameArrayType &items = _array.GetArray();
  if (!ItemFromStart(_i, items.Size(), _itemsAtStart)) return false;
  CheckSubFrameStack(state, vm, _stackBottom);
  _item.Restart(state, vm, *this, sub, vm.StackSize() - 1, _code, ForEachBodyName, items[_i++]);
  return true;
}

bool CallStackItemArrayForEach::JumpToNextPass(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  const unsigned above = ValuesAbove(vm, _stackBottom);
  if (_breaked || above > 1u) return false;
  const GameArrayType &items = _array.GetArray();
  GameVariable *x = nullptr;
  if (ItemFromStart(_i, items.Size(), _itemsAtStart)) x = _item.Find(state, vm, *this, sub, _stackBottom, _code);
  if (!x) return false;
  x->_value = items[_i++];
  if (BodyStart(_code)) StartPastBoundary(vm, sub, _stackBottom, above);
  else
  {
    CheckSubFrameStack(state, vm, _stackBottom);
    sub._ip = 0;
    sub._stackLast = _stackBottom + 1;
  }
  return true;
}

// ForBASIC

CallStackItemForBASIC::CallStackItemForBASIC(const FrameOrigin &origin, const RString &varName, float from, float to,
                                             float step, GameDataCode *code)
  : CallStackItemLoop(origin, ForCommandBasicName), _varName(varName), _varValue(from), _to(to), _step(step),
    _code(code)
{
  // Variable names are stored and looked up in lower case.
  _varName.Lower();
}

CallStackItemForBASIC::CallStackItemForBASIC(const FrameOrigin &origin)
  : CallStackItemLoop(origin, ForCommandBasicName)
{
}

bool CallStackItemForBASIC::FollowingValue(const GameVariable *current, float &value) const
{
  // The body may have changed the variable: the next value follows from it.
  // A variable set to nil counts as removed (nil's type would pass the
  // type test and restart the count from 0).
  if (!current || current->_value.IsEmpty() || current->_value.IsNil() ||
      !current->_value.GetType().Intersects(GameScalar))
    return false;
  value = current->_value.GetScalar() + _step;
  return true;
}

InstructionRef CallStackItemForBASIC::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_breaked) return nullptr;
  if (_passed && (!CheckSubFrameStack(state, vm, _stackBottom) || !FollowingValue(_vars.Find(Var()), _varValue)))
    return nullptr;
  if (!InRange(_varValue)) return nullptr;
  // A variable that the step no longer moves would stay where it is for
  // ever; a body that keeps moving it back meets the pass limit.
  if (_varValue + _step == _varValue)
  {
    state.SetError(EvalLoopIterations);
    return nullptr;
  }
  if (!state.LoopPassAllowed(++_passes)) return nullptr;
  _vars.VarSetHere(Var(), GameValue(_varValue), false);
  _passed = true;
  result = PushSub(state, vm, _code, vm.StackSize() - 1, ForBodyBasicName);
  return nullptr;
}

// ForC

CallStackItemForC::CallStackItemForC(const FrameOrigin &origin, GameDataCode *init, GameDataCode *condition,
                                     GameDataCode *update, GameDataCode *code)
  : CallStackItemLoop(origin, ForCommandCName), _init(init), _condition(condition), _update(update), _code(code)
{
}

CallStackItemForC::CallStackItemForC(const FrameOrigin &origin) : CallStackItemLoop(origin, ForCommandCName) {}

InstructionRef CallStackItemForC::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  switch (_phase)
  {
  case InInit:
    if (_init && _ip >= 0 && _ip < _init->GetCode().Size())
    {
      result = Instruction;
      return _init->GetCode()[_ip++];
    }
    // The init has run: on as after an update.
    _phase = InUpdate;
    // From here on the frame gives no instructions: a break it takes leaves
    // its value in the loop's own place, not in that of the last init
    // instruction.
    _stackLast = _stackBottom + 1;
    if (vm.StackSize() < _stackBottom)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    if (vm.StackSize() == _stackBottom) vm.Push(GameValue());
    [[fallthrough]];
  case InUpdate:
    if (vm.StackSize() < _stackBottom + 1)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    vm.CutStack(_stackBottom + 1); // what the update left
    _phase = InCondition;
    result = PushSub(state, vm, _condition, vm.StackSize(), ForConditionCName);
    return nullptr;
  case InCondition:
  {
    if (vm.StackSize() != _stackBottom + 2)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    bool failed;
    if (!PopCondition(state, vm, failed) || !state.LoopPassAllowed(++_passes)) return nullptr;
    _phase = InBody;
    result = PushSub(state, vm, _code, vm.StackSize() - 1, ForBodyCName);
    return nullptr;
  }
  case InBody:
    if (!CheckSubFrameStack(state, vm, _stackBottom)) return nullptr;
    _phase = InUpdate;
    result = PushSub(state, vm, _update, vm.StackSize(), ForUpdateCName);
    return nullptr;
  default:
    return nullptr;
  }
}

bool CallStackItemForC::NextPassInPlace(GameState &state, VMContext &vm, CallStackItemData &sub)
{
  switch (_phase)
  {
  case InCondition:
    if (vm.StackSize() != _stackBottom + 2 || !ConditionHolds(vm) || _passes >= state.GetMaxLoopPasses()) return false;
    vm.Pop();
    ++_passes;
    _phase = InBody;
    sub.Restart(_code, vm.StackSize() - 1, ForBodyCName);
    return true;
  case InBody:
    if (!SubFrameStackFits(vm, _stackBottom)) return false;
    CheckSubFrameStack(state, vm, _stackBottom);
    _phase = InUpdate;
    sub.Restart(_update, vm.StackSize(), ForUpdateCName);
    return true;
  case InUpdate:
    if (vm.StackSize() < _stackBottom + 1) return false;
    vm.CutStack(_stackBottom + 1); // what the update left
    _phase = InCondition;
    sub.Restart(_condition, vm.StackSize(), ForConditionCName);
    return true;
  default:
    return false;
  }
}

void CallStackItemForC::SetBreakpoint(const Breakpoint &bp)
{
  if (_init) OfferBreakpoint(_init->GetCode(), bp);
}

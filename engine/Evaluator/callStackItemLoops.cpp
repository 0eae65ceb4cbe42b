#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"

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
const RString ForBodyBasicName("For body (BASIC)");
const RString ForCommandCName("For command (C)");
const RString ForConditionCName("For condition (C)");
const RString ForBodyCName("For body (C)");
const RString ForUpdateCName("For update (C)");

// Pushes a sub-frame for code; Pushed, or Finished when the machine refused it.
int PushSub(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom, const RString &debugName,
            CallStackItemData **made = nullptr)
{
  CallStackItemData *frame = PushCodeFrame(state, vm, code, stackBottom, debugName);
  if (made) *made = frame;
  return frame ? CallStackItem::Pushed : CallStackItem::Finished;
}

// A body sub-frame with the current item as the read-only variable "_x".
int PushItemBody(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom, const RString &debugName,
                 const GameValue &item)
{
  CallStackItemData *frame;
  int result = PushSub(state, vm, code, stackBottom, debugName, &frame);
  if (frame)
  {
    frame->_vars.VarSetHere("_x", item, true);
  }
  return result;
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

bool CallStackItemLoop::OnBreak(GameState &state, VMContext &vm)
{
  if (!vm._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, vm);
  TakeBreakValue(state, vm);
  SetFinished();
  return true;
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

GameInstruction *CallStackItemRepeat::Execute(int &result, GameState &state, VMContext &vm)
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
    ++_iter;
    if (_maxIters != 0)
    {
      if (vm._canSuspend && _iter % _maxIters == 0)
      {
        _phase = Start;
        result = Suspend;
        return nullptr;
      }
      // Without suspension the loop stops quietly at the cap.
      if (!vm._canSuspend && _iter >= _maxIters) return nullptr;
    }
    result = PushCondition(state, vm);
    return nullptr;
  default:
    return nullptr;
  }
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

GameInstruction *CallStackItemArrayCount::Execute(int &result, GameState &state, VMContext &vm)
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

GameInstruction *CallStackItemArrayForEach::Execute(int &result, GameState &state, VMContext &vm)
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

GameInstruction *CallStackItemForBASIC::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_breaked) return nullptr;
  NameKey name(_varName);
  if (_passed)
  {
    if (!CheckSubFrameStack(state, vm, _stackBottom)) return nullptr;
    // The body may have changed the variable: the next value follows from it.
    // A variable set to nil counts as removed (nil's type would pass the
    // type test and restart the count from 0).
    const GameVariable *current = _vars.Find(name);
    if (!current || current->_value.IsEmpty() || current->_value.IsNil() ||
        !current->_value.GetType().Intersects(GameScalar))
      return nullptr;
    _varValue = current->_value.GetScalar() + _step;
  }
  bool more = _step >= 0.0f ? _varValue < _to : _varValue > _to;
  if (!more) return nullptr;
  // A variable that the step no longer moves would stay where it is for
  // ever; a body that keeps moving it back meets the pass limit.
  if (_varValue + _step == _varValue)
  {
    state.SetError(EvalLoopIterations);
    return nullptr;
  }
  if (!state.LoopPassAllowed(++_passes)) return nullptr;
  _vars.VarSetHere(name, GameValue(_varValue), false);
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

GameInstruction *CallStackItemForC::Execute(int &result, GameState &state, VMContext &vm)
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

void CallStackItemForC::SetBreakpoint(const Breakpoint &bp)
{
  if (_init) OfferBreakpoint(_init->GetCode(), bp);
}

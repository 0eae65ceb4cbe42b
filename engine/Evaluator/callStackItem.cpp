#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/Strings/charTests.h"

// The debug names of the sub-frames, made once.
static const RString SwitchBodyName("Switch body");
static const RString SwitchCaseName("Switch case");
static const RString TryBodyName("Try body");
static const RString CatchBodyName("Catch body");
static const RString ExitWithBodyName("ExitWith body");
static const RString WaitUntilConditionName("WaitUntil condition");

CallStackItem::CallStackItem(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom, GameState &state,
                             const RString &debugName)
  : _parent(parent), _vars(parentScope), _stackBottom(stackBottom), _stackLast(stackBottom + 1),
    _debugName(debugName), _debugFile(parent ? parent->_debugFile : RString()), _engine(&state)
{
}

bool CallStackItem::SetScopeName(const RString &name)
{
  if (_scopeName.IsEmpty())
  {
    _scopeName = name;
    return true;
  }
  return AsciiCompareNoCase(_scopeName, name) == 0;
}

bool CallStackItem::OnBreak(GameState &state, VMContext &vm)
{
  if (!vm._breakScope.IsEmpty())
  {
    if (AsciiCompareNoCase(vm._breakScope, _scopeName) != 0) return false;
    if (!vm._breakOut)
    {
      TakeBreakValue(state, vm);
      return true;
    }
    // breakOut leaves the named frame too; the frame below takes a plain break.
    vm._breakScope = RString();
    vm._breakOut = false;
    return false;
  }
  if (vm._breakOut)
  {
    vm._breakOut = false;
    return false;
  }
  TakeBreakValue(state, vm);
  return true;
}

void CallStackItem::TakeBreakValue(GameState &state, VMContext &vm)
{
  int s = _stackLast;
  if (s <= 0)
  {
    vm.CutStack(0);
    vm._break = false;
    return;
  }
  if (vm.StackSize() < s - 1)
  {
    state.SetError(EvalGen);
    return;
  }
  vm.CutStack(s - 1);
  vm.Push(vm._breakValue);
  vm._break = false;
}

CallStackItemData *PushCodeFrame(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom,
                                 const RString &debugName)
{
  if (stackBottom < vm.StackBase() || stackBottom > vm.StackSize())
  {
    state.SetError(EvalGen);
    return nullptr;
  }
  auto *frame = new CallStackItemData(vm.TopFrame(), vm.TopScope(), stackBottom, state, debugName, code);
  return vm.PushFrame(state, frame) ? frame : nullptr;
}

bool CheckSubFrameStack(GameState &state, VMContext &vm, int base)
{
  int n = vm.StackSize();
  if (n == base) vm.Push(GameValue());
  else if (n != base + 1)
  {
    state.SetError(EvalGen);
    return false;
  }
  return true;
}

// The next instruction of a list; a position outside the list (as a loaded
// frame may carry) finishes the frame.
static GameInstruction *NextInstruction(const GameInstructionList &list, int &ip, int &result)
{
  if (ip < 0 || ip >= list.Size())
  {
    result = CallStackItem::Finished;
    return nullptr;
  }
  result = CallStackItem::Instruction;
  return list[ip++];
}

void OfferBreakpoint(const GameInstructionList &list, const Breakpoint &bp)
{
  for (const Ref<GameInstruction> &instruction : list)
    if (instruction->SetBreakpoint(bp)) return;
}

// Simple

CallStackItemSimple::CallStackItemSimple(GameDataNamespace *globals, CallStackItem *parent,
                                         GameVarSpace *parentScope, int stackBottom, GameState &state,
                                         const RString &debugName, const SourceDoc &doc, bool multiple)
  : CallStackItem(parent, parentScope, stackBottom, state, debugName), _multiple(multiple)
{
  _content.Assign(doc);
  SourceDocPos pos(_content);
  if (multiple) state.CompileMultiple(_content, pos, _instructions, false, globals);
  else state.Compile(_content, pos, _instructions, globals);
}

CallStackItemSimple::CallStackItemSimple(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                         GameState &state, const RString &debugName, const SourceDoc &doc,
                                         const GameInstructionList &code)
  : CallStackItem(parent, parentScope, stackBottom, state, debugName), _instructions(code), _multiple(true)
{
  _content.Assign(doc);
}

CallStackItemSimple::CallStackItemSimple(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                         GameState &state, const RString &debugName, const SourceDoc &doc,
                                         const GameDataCode &code)
  : CallStackItem(parent, parentScope, stackBottom, state, debugName), _multiple(true), _list(&code.GetCode())
{
  _content.Assign(doc);
}

CallStackItemSimple::CallStackItemSimple(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                         GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "Frame")
{
}

GameInstruction *CallStackItemSimple::Execute(int &result, GameState &, VMContext &)
{
  return NextInstruction(*_list, _ip, result);
}

void CallStackItemSimple::SetBreakpoint(const Breakpoint &bp) { OfferBreakpoint(*_list, bp); }

// Data

CallStackItemData::CallStackItemData(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                     GameState &state, const RString &debugName, GameDataCode *code)
  : CallStackItem(parent, parentScope, stackBottom, state, debugName), _code(code)
{
}

CallStackItemData::CallStackItemData(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                     GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "Frame")
{
}

GameInstruction *CallStackItemData::Execute(int &result, GameState &, VMContext &)
{
  if (!_code)
  {
    result = Finished;
    return nullptr;
  }
  return NextInstruction(_code->GetCode(), _ip, result);
}

void CallStackItemData::SetBreakpoint(const Breakpoint &bp)
{
  if (_code) OfferBreakpoint(_code->GetCode(), bp);
}

// With

CallStackItemWith::CallStackItemWith(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                     GameState &state, const RString &debugName, GameDataCode *code,
                                     GameDataNamespace *ns)
  : CallStackItemData(parent, parentScope, stackBottom, state, debugName, code), _state(&state), _namespace(ns)
{
  _previousNamespace = state.GetGlobalVariables();
  state.SetGlobalVariables(ns);
  _bound = true;
}

CallStackItemWith::CallStackItemWith(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                     GameState &state)
  : CallStackItemData(parent, parentScope, stackBottom, state), _state(&state)
{
}

CallStackItemWith::~CallStackItemWith() { Unbind(*_state); }

void CallStackItemWith::Unbind(GameState &state)
{
  if (!_bound) return;
  _bound = false;
  state.SetGlobalVariables(_previousNamespace);
  _previousNamespace.Free();
}

// Switch

CallStackItemSwitch::CallStackItemSwitch(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                         GameState &state, const GameValue &switchData, GameDataCode *block)
  : CallStackItem(parent, parentScope, stackBottom, state, "Switch command"), _switch(switchData), _code(block)
{
}

CallStackItemSwitch::CallStackItemSwitch(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                         GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "Switch command")
{
}

static const char *const SwitchVariable = "___switch";

GameInstruction *CallStackItemSwitch::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  switch (_phase)
  {
  case 0:
    _vars.VarSetHere(SwitchVariable, _switch, false);
    _phase = 1;
    if (PushCodeFrame(state, vm, _code, vm.StackSize(), SwitchBodyName)) result = Pushed;
    return nullptr;
  case 1:
  {
    if (vm.StackSize() < _stackBottom)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    vm.CutStack(_stackBottom);
    GameValue held;
    if (!_vars.VarGet(SwitchVariable, held))
    {
      state.SetError(EvalForeign, "Invalid switch block");
      return nullptr;
    }
    if (!(held.GetType() == GameSwitch))
    {
      state.SetError(EvalForeign, "Unable to evaluate switch block");
      return nullptr;
    }
    auto *data = static_cast<GameDataSwitch *>(held.GetData());
    GameValue chosen = data->_state == GameDataSwitch::CodeTaken ? data->_matchedCode : data->_defaultCode;
    if (chosen.GetType() == GameCode)
    {
      _phase = 2;
      if (PushCodeFrame(state, vm, static_cast<GameDataCode *>(chosen.GetData()), vm.StackSize(), SwitchCaseName))
        result = Pushed;
      return nullptr;
    }
    // Anything else is run as statements from its string form.
    GameVarSpace scope(state.GetLocalVariables());
    state.BeginContext(&scope);
    GameValue value = state.EvaluateMultiple(chosen.GetString(), DefaultEvalOptions, state.GetGlobalVariables());
    state.EndContext();
    vm.Push(value);
    return nullptr;
  }
  case 2:
    CheckSubFrameStack(state, vm, _stackBottom);
    return nullptr;
  default:
    return nullptr;
  }
}

// Try

CallStackItemTry::CallStackItemTry(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                   GameState &state, GameDataCode *tryCode, GameDataCode *catchCode)
  : CallStackItem(parent, parentScope, stackBottom, state, "Try command"), _tryCode(tryCode), _catchCode(catchCode)
{
}

CallStackItemTry::CallStackItemTry(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                   GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "Try command")
{
}

GameInstruction *CallStackItemTry::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  switch (_phase)
  {
  case 0:
    _phase = 1;
    if (PushCodeFrame(state, vm, _tryCode, vm.StackSize() - 1, TryBodyName)) result = Pushed;
    return nullptr;
  case 1:
  case 2:
    CheckSubFrameStack(state, vm, _stackBottom);
    return nullptr;
  default:
    return nullptr;
  }
}

bool CallStackItemTry::OnException(GameState &state, VMContext &vm)
{
  if (_phase == 2) return false; // the catch code itself threw
  vm._exceptionThrown = false;
  if (vm.StackSize() < _stackBottom)
  {
    state.SetError(EvalGen);
    return true;
  }
  vm.CutStack(_stackBottom);
  _phase = 2;
  CallStackItemData *frame = PushCodeFrame(state, vm, _catchCode, vm.StackSize(), CatchBodyName);
  if (frame)
  {
    frame->_vars.VarSetHere("_exception", vm._exceptionValue, true);
  }
  return true;
}

// ExitWith

CallStackItemExitWith::CallStackItemExitWith(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                             GameState &state, GameDataCode *code)
  : CallStackItem(parent, parentScope, stackBottom, state, "ExitWith command"), _code(code)
{
}

CallStackItemExitWith::CallStackItemExitWith(CallStackItem *parent, GameVarSpace *parentScope, int stackBottom,
                                             GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "ExitWith command")
{
}

GameInstruction *CallStackItemExitWith::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_phase == 0)
  {
    _phase = 1;
    if (PushCodeFrame(state, vm, _code, vm.StackSize() - 1, ExitWithBodyName)) result = Pushed;
    return nullptr;
  }
  if (_phase != 1) return nullptr;
  int n = vm.StackSize();
  if (n == _stackBottom) vm.SetBreak(true, GameValue(), RString());
  else if (n == _stackBottom + 1) vm.SetBreak(true, vm.Pop(), RString());
  else state.SetError(EvalGen);
  return nullptr;
}

// WaitUntil

CallStackItemWaitUntil::CallStackItemWaitUntil(CallStackItem *parent, GameVarSpace *parentScope,
                                               int stackBottom, GameState &state, GameDataCode *condition)
  : CallStackItem(parent, parentScope, stackBottom, state, "WaitUntil command"), _condition(condition)
{
}

CallStackItemWaitUntil::CallStackItemWaitUntil(CallStackItem *parent, GameVarSpace *parentScope,
                                               int stackBottom, GameState &state)
  : CallStackItem(parent, parentScope, stackBottom, state, "WaitUntil command")
{
}

GameInstruction *CallStackItemWaitUntil::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_phase == 0)
  {
    _phase = 1;
    if (PushCodeFrame(state, vm, _condition, vm.StackSize() - 1, WaitUntilConditionName)) result = Pushed;
    return nullptr;
  }
  if (_phase != 1) return nullptr;
  if (vm.StackSize() != _stackBottom + 1)
  {
    state.SetError(EvalGen);
    return nullptr;
  }
  const GameValue &value = vm._stack.Last();
  if (!value.GetType().Intersects(GameBool))
  {
    state.TypeError(GameBool, value.GetType());
    return nullptr;
  }
  if (value.GetBool()) return nullptr; // true stays as the result
  _phase = 0;
  result = Suspend;
  return nullptr;
}

// The factory table

template <class Frame>
static CallStackItem *CreateFrame(CallStackItem *parent, GameVarSpace *parentScope, GameState &state)
{
  return new Frame(parent, parentScope, 0, state);
}

const AutoArray<CallStackItemFactory> &CallStackItemFactories()
{
  static const AutoArray<CallStackItemFactory> table = [] {
    AutoArray<CallStackItemFactory> t;
    const CallStackItemFactory records[] = {
      {CreateFrame<CallStackItemSimple>, "simple"},
      {CreateFrame<CallStackItemData>, "data"},
      {CreateFrame<CallStackItemWith>, "with"},
      {CreateFrame<CallStackItemRepeat>, "repeat"},
      {CreateFrame<CallStackItemArrayCount>, "arrayCount"},
      {CreateFrame<CallStackItemArrayForEach>, "arrayForEach"},
      {CreateFrame<CallStackItemForBASIC>, "forBASIC"},
      {CreateFrame<CallStackItemForC>, "forC"},
      {CreateFrame<CallStackItemSwitch>, "switch"},
      {CreateFrame<CallStackItemTry>, "try"},
      {CreateFrame<CallStackItemExitWith>, "exitWith"},
      {CreateFrame<CallStackItemWaitUntil>, "waitUntil"},
    };
    for (const CallStackItemFactory &r : records) t.Add(r);
    return t;
  }();
  return table;
}

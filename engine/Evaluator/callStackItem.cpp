/*
 * Frames of the evaluator's call stack: state machines that hand out instructions, push sub-frames
 * and finish. A frame for a control construct sets its _phase, pushes a code frame, and on its
 * next Execute takes up what that sub-frame left on the machine's value stack. The stack is
 * shared, so frames measure what belongs to them against _stackBottom and normally leave one value
 * there. Failures are recorded in GameState with SetError, and the frame then mostly just
 * finishes. Plain code frames are recycled through a list of kept frames, and a table at the end
 * makes each kind by name for loading.
 */
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/Strings/charTests.h"

// The debug names of the sub-frames, made once.
static const RString SwitchBodyName("Switch body");
// Each name keeps one string body for the whole run, so AssignText can compare bodies and skip the
// assignment when a reused frame gets the name it already has.
static const RString SwitchCaseName("Switch case");
static const RString TryBodyName("Try body");
static const RString CatchBodyName("Catch body");
static const RString ExitWithBodyName("ExitWith body");
static const RString WaitUntilConditionName("WaitUntil condition");

// Variable names that frames set.
const Ref<VarName> SwitchVariableName = InternName("___switch");
static const Ref<VarName> ExceptionName = InternName("_exception");

FrameOrigin FrameOrigin::Bottom(GameState &state) { return FrameOrigin{nullptr, state.GetLocalVariables(), 0, state}; }

// _stackLast is the stack size once the frame has left its single result: with a base of 4 it is
// 5. The debug file is inherited from the frame below.
CallStackItem::CallStackItem(const FrameOrigin &origin, const RString &debugName)
  : _parent(origin.parent), _vars(origin.parentScope), _stackBottom(origin.stackBottom),
    _stackLast(origin.stackBottom + 1), _debugName(debugName),
    _debugFile(origin.parent ? origin.parent->_debugFile : RString()), _engine(&origin.state)
{
}

// The first name stays. A later call only compares, ignoring ASCII case, so after "Main" the name
// "main" gives true and "other" gives false.
bool CallStackItem::SetScopeName(const RString &name)
{
  if (_scopeName.IsEmpty())
  {
    _scopeName = name;
    return true;
  }
  return AsciiCompareNoCase(_scopeName, name) == 0;
}

// True means the break ended in this frame and its value is in place; false leaves vm._break set
// for the frame below.
bool CallStackItem::OnBreak(GameState &state, VMContext &vm)
{
  if (!vm._breakScope.IsEmpty())
  {
    // An unnamed frame fails this test too, since the wanted name is not empty here.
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
  // A plain break with _breakOut passes over exactly one frame: the flag is cleared here, so the
  // next frame asked takes the value.
  if (vm._breakOut)
  {
    vm._breakOut = false;
    return false;
  }
  TakeBreakValue(state, vm);
  return true;
}

// Replaces everything from the frame's base upwards by the break value. With _stackLast 5 and 9
// values on the stack, it cuts to 4 and pushes one, which leaves 5.
void CallStackItem::TakeBreakValue(GameState &state, VMContext &vm)
{
  int s = _stackLast;
  // There is no slot for a result here, so the stack is emptied and the break value is not pushed.
  if (s <= 0)
  {
    vm.CutStack(0);
    vm._break = false;
    return;
  }
  // A size of exactly s - 1 is fine: nothing is cut and the value goes on top. Anything shorter
  // has lost values below this frame's base.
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
  // A base equal to the stack size starts the sub-frame with no values; one less hands it the top
  // value as its own.
  if (stackBottom < vm.StackBase() || stackBottom > vm.StackSize())
  {
    state.SetError(EvalGen);
    return nullptr;
  }
  // The present top frame becomes the parent, so the pushing frame must still be on top when this
  // runs.
  auto *frame = CallStackItemData::Make(FrameOrigin::OnTopOf(vm, stackBottom, state), debugName, code);
  return vm.PushFrame(state, frame) ? frame : nullptr;
}

bool CheckSubFrameStack(GameState &state, VMContext &vm, int base)
{
  // With base 4, size 4 gets the empty value pushed, size 5 passes, and 3 or 6 is an error.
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
static InstructionRef NextInstruction(const GameInstructionList &list, int &ip, int &result)
{
  // This is also the normal end of a list. The position is not moved, so asking again finishes
  // again.
  if (ip < 0 || ip >= list.Size())
  {
    result = CallStackItem::Finished;
    return nullptr;
  }
  result = CallStackItem::Instruction;
  // The position already points past the instruction while it runs, so the frame resumes behind it
  // after any sub-frame.
  return list[ip++];
}

void OfferBreakpoint(const GameInstructionList &list, const Breakpoint &bp)
{
  if (const CompiledCode *code = list.Code()) code->SetBreakpoint(bp);
}

// Simple

CallStackItemSimple::CallStackItemSimple(GameDataNamespace *globals, const FrameOrigin &origin,
                                         const RString &debugName, const SourceDoc &doc, bool multiple)
  : CallStackItem(origin, debugName), _multiple(multiple)
{
  // The position below is built over the frame's own document, which therefore has to be filled
  // first.
  _content.Assign(doc);
  SourceDocPos pos(_content);
  if (multiple) origin.state.CompileMultiple(_content, pos, _instructions, false, globals);
  else origin.state.Compile(_content, pos, _instructions, globals);
}

CallStackItemSimple::CallStackItemSimple(const FrameOrigin &origin, const RString &debugName, const SourceDoc &doc,
                                         const GameInstructionList &code)
  : CallStackItem(origin, debugName), _instructions(code), _multiple(true)
{
  _content.Assign(doc);
}

CallStackItemSimple::CallStackItemSimple(const FrameOrigin &origin, const RString &debugName, const SourceDoc &doc,
                                         const GameDataCode &code)
  : CallStackItem(origin, debugName), _multiple(true), _list(&code.GetCode())
{
  _content.Assign(doc);
}

CallStackItemSimple::CallStackItemSimple(const FrameOrigin &origin) : CallStackItem(origin, "Frame") {}

InstructionRef CallStackItemSimple::Execute(int &result, GameState &, VMContext &)
{
  // Going through _list lets one Execute serve the frame's own instructions and those of a
  // borrowed code value.
  return NextInstruction(*_list, _ip, result);
}

void CallStackItemSimple::SetBreakpoint(const Breakpoint &bp) { OfferBreakpoint(*_list, bp); }

// Data

CallStackItemData::CallStackItemData(const FrameOrigin &origin, const RString &debugName, GameDataCode *code)
  : CallStackItem(origin, debugName), _code(code)
{
}

CallStackItemData::CallStackItemData(const FrameOrigin &origin) : CallStackItem(origin, "Frame") {}

namespace
{
// Frames kept for reuse, at most.
constexpr int KeptDataFrames = 64;
} // namespace

CallStackItemData *CallStackItemData::MakeNew(const FrameOrigin &origin, const RString &debugName,
                                             GameDataCode *code)
{
  auto *frame = new CallStackItemData(origin, debugName, code);
  // Set only here, so frames of derived kinds and those made by the factory table are deleted by
  // OnUnused and never kept.
  frame->_keepable = true;
  return frame;
}

// Deletes the frame if Make did not produce it, if 64 are kept already, or if something besides
// the frame still holds its _context. The list and its count are plain statics without a lock.
void CallStackItemData::OnUnused() const
{
  auto *frame = const_cast<CallStackItemData *>(this);
  // A context that no stack holds is clean (FrameContext), as a kept frame's
  // must be.
  if (!_keepable || _keptCount >= KeptDataFrames || _context.RefCounter() != 1)
  {
    delete frame;
    return;
  }
  // What the destructor would let go goes now, as it would, and the frame
  // is left as its constructor makes it (but for its debug name, a constant
  // that Make sets again).
  frame->_code.Free();
  frame->_vars.Empty();
  if (_scopeName.GetBody()) frame->_scopeName.Free();
  if (_debugFile.GetBody()) frame->_debugFile.Free();
  // Reuse does not set the position, debug line, loop mark, scope name or variables, so they must
  // be reset here. A new field needs the same, or a line in Reuse.
  frame->_debugLine = 0;
  frame->_ip = 0;
  frame->_loopPass = false;
  // Gives the frame's size back to the budget as a deletion would; ChargeKept takes it again on
  // reuse.
  ChargeBlock(sizeof(CallStackItemData), 0);
  // While a frame is kept, _parent links to the next kept one, so the last frame dropped is the
  // first reused.
  frame->_parent = _kept;
  _kept = frame;
  ++_keptCount;
}

bool CallStackItemData::NextPass(GameState &state, VMContext &vm)
{
  // The order matters: the parent's step changes the machine, so it is tried only after the check
  // has passed. _code is tested last because that step may have replaced it through Restart, and
  // AfterCode reads it next.
  return MayRunNextPassInPlace(state, vm, *this) && _parent->NextPassInPlace(state, vm, *this) && _code;
}

void CallStackItemData::SetBreakpoint(const Breakpoint &bp)
{
  if (_code) OfferBreakpoint(_code->GetCode(), bp);
}

// With

CallStackItemWith::CallStackItemWith(const FrameOrigin &origin, const RString &debugName, GameDataCode *code,
                                     GameDataNamespace *ns)
  : CallStackItemData(origin, debugName, code), _state(&origin.state), _namespace(ns)
{
  // The old binding must be read before the new one overwrites it.
  _previousNamespace = _state->GetGlobalVariables();
  _state->SetGlobalVariables(ns);
  _bound = true;
}

CallStackItemWith::CallStackItemWith(const FrameOrigin &origin) : CallStackItemData(origin), _state(&origin.state) {}

// Covers a frame destroyed without OnPopped; the engine comes from _state, as a destructor is
// given none.
CallStackItemWith::~CallStackItemWith() { Unbind(*_state); }

void CallStackItemWith::Unbind(GameState &state)
{
  // OnPopped and the destructor both come here. Without this test the second call would restore
  // again, over whatever binding had been made in between.
  if (!_bound) return;
  _bound = false;
  state.SetGlobalVariables(_previousNamespace);
  _previousNamespace.Free();
}

// Switch

CallStackItemSwitch::CallStackItemSwitch(const FrameOrigin &origin, const GameValue &switchData, GameDataCode *block)
  : CallStackItem(origin, "Switch command"), _switch(switchData), _code(block)
{
}

CallStackItemSwitch::CallStackItemSwitch(const FrameOrigin &origin) : CallStackItem(origin, "Switch command") {}

InstructionRef CallStackItemSwitch::Execute(int &result, GameState &state, VMContext &vm)
{
  // Preset so that each early return below, after an error or a refused push, ends the frame.
  result = Finished;
  switch (_phase)
  {
  case Start:
    // Set in this frame's own scope, under which the block's scope hangs, so code in the block can
    // find it.
    _vars.VarSetHere(*SwitchVariableName, _switch, false);
    // The phase moves on before the push, since the next Execute comes when the sub-frame has
    // ended.
    _phase = InBlock;
    if (PushCodeFrame(state, vm, _code, vm.StackSize(), SwitchBodyName)) result = Pushed;
    return nullptr;
  case InBlock:
  {
    if (vm.StackSize() < _stackBottom)
    {
      state.SetError(EvalGen);
      return nullptr;
    }
    // The block's own value is thrown away; its choice of case is read from the switch value
    // instead.
    vm.CutStack(_stackBottom);
    GameValue held;
    if (!_vars.VarGet(*SwitchVariableName, held))
    {
      state.SetError(EvalForeign, "Invalid switch block");
      return nullptr;
    }
    // The cast below relies on this exact type test.
    if (!(held.GetType() == GameSwitch))
    {
      state.SetError(EvalForeign, "Unable to evaluate switch block");
      return nullptr;
    }
    auto *data = static_cast<GameDataSwitch *>(held.GetData());
    // Any state other than CodeTaken falls back to the default code.
    GameValue chosen = data->_state == GameDataSwitch::CodeTaken ? data->_matchedCode : data->_defaultCode;
    if (GameDataCode *code = CodeArg(chosen))
    {
      _phase = InCase;
      if (PushCodeFrame(state, vm, code, vm.StackSize(), SwitchCaseName))
        result = Pushed;
      return nullptr;
    }
    // Anything else is run as statements from its string form.
    GameVarSpace scope(state.GetLocalVariables());
    // The context refers to a scope local to this block, so EndContext has to come before the
    // block is left.
    state.BeginContext(&scope);
    GameValue value = state.EvaluateMultiple(chosen.GetString(), DefaultEvalOptions, state.GetGlobalVariables());
    state.EndContext();
    vm.Push(value);
    return nullptr;
  }
  case InCase:
    // The outcome is not needed here: an error is already recorded, and the frame finishes either
    // way.
    CheckSubFrameStack(state, vm, _stackBottom);
    return nullptr;
  default:
    return nullptr;
  }
}

// Try

CallStackItemTry::CallStackItemTry(const FrameOrigin &origin, GameDataCode *tryCode, GameDataCode *catchCode)
  : CallStackItem(origin, "Try command"), _tryCode(tryCode), _catchCode(catchCode)
{
}

CallStackItemTry::CallStackItemTry(const FrameOrigin &origin) : CallStackItem(origin, "Try command") {}

InstructionRef CallStackItemTry::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  switch (_phase)
  {
  case Start:
    _phase = InTry;
    // The try code takes over the one value that ValuesNeeded asks for in this phase.
    if (PushCodeFrame(state, vm, _tryCode, vm.StackSize() - 1, TryBodyName)) result = Pushed;
    return nullptr;
  case InTry:
  case InCatch:
    CheckSubFrameStack(state, vm, _stackBottom);
    return nullptr;
  default:
    return nullptr;
  }
}

// True means the exception was dealt with here, false leaves it to other frames.
bool CallStackItemTry::OnException(GameState &state, VMContext &vm)
{
  if (_phase == InCatch) return false; // the catch code itself threw
  vm._exceptionThrown = false;
  if (vm.StackSize() < _stackBottom)
  {
    state.SetError(EvalGen);
    return true;
  }
  // Drops whatever the try code had left half done: with base 3 and 7 values, 4 go.
  vm.CutStack(_stackBottom);
  // Set before the catch code can run, so that an exception from it is refused by the test above.
  _phase = InCatch;
  CallStackItemData *frame = PushCodeFrame(state, vm, _catchCode, vm.StackSize(), CatchBodyName);
  // The exception value lives in the catch frame's own scope and goes with that frame.
  if (frame) frame->_vars.VarSetHere(*ExceptionName, vm._exceptionValue, true);
  return true;
}

// ExitWith

CallStackItemExitWith::CallStackItemExitWith(const FrameOrigin &origin, GameDataCode *code)
  : CallStackItem(origin, "ExitWith command"), _code(code)
{
}

CallStackItemExitWith::CallStackItemExitWith(const FrameOrigin &origin) : CallStackItem(origin, "ExitWith command") {}

InstructionRef CallStackItemExitWith::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_phase == Start)
  {
    _phase = InBody;
    if (PushCodeFrame(state, vm, _code, vm.StackSize() - 1, ExitWithBodyName)) result = Pushed;
    return nullptr;
  }
  if (_phase != InBody) return nullptr;
  int n = vm.StackSize();
  // A body without a value breaks with the empty value; a single value is popped, which brings the
  // stack back to this frame's base.
  if (n == _stackBottom) vm.SetBreak(true, GameValue(), RString());
  else if (n == _stackBottom + 1) vm.SetBreak(true, vm.Pop(), RString());
  else state.SetError(EvalGen);
  return nullptr;
}

// WaitUntil

CallStackItemWaitUntil::CallStackItemWaitUntil(const FrameOrigin &origin, GameDataCode *condition)
  : CallStackItem(origin, "WaitUntil command"), _condition(condition)
{
}

CallStackItemWaitUntil::CallStackItemWaitUntil(const FrameOrigin &origin)
  : CallStackItem(origin, "WaitUntil command")
{
}

InstructionRef CallStackItemWaitUntil::Execute(int &result, GameState &state, VMContext &vm)
{
  result = Finished;
  if (_phase == Start)
  {
    _phase = InCondition;
    if (PushCodeFrame(state, vm, _condition, vm.StackSize() - 1, WaitUntilConditionName)) result = Pushed;
    return nullptr;
  }
  if (_phase != InCondition) return nullptr;
  // CheckSubFrameStack is not used, because a condition that leaves nothing is an error here and
  // must not become an empty value.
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
  // The false value stays on the stack: it is the one that the next Start hands to the condition
  // frame, so repeated tries do not pile up values.
  _phase = Start;
  result = Suspend;
  return nullptr;
}

// The factory table

template <class Frame>
static CallStackItem *CreateFrame(CallStackItem *parent, GameVarSpace *parentScope, GameState &state)
{
  // Uses the constructor that takes only an origin, so each kind in the table must have one. It
  // runs and binds nothing, and the base starts at 0.
  return new Frame(FrameOrigin{parent, parentScope, 0, state});
}

const AutoArray<CallStackItemFactory> &CallStackItemFactories()
{
  // Built on the first call and kept, so the returned reference stays valid. For the kinds
  // implemented here, the name is the one GetTypeName gives.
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

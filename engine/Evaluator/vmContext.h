#pragma once
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Containers/array.h"

class GameState;
class IDebugScript;

// Asked at every statement boundary whether the run must stop.
class IEvalInterrupt
{
public:
  virtual ~IEvalInterrupt() = default;
  virtual bool IsInterrupted() = 0;
};

// Never interrupts; every evaluation of this program passes it.
class EvalDoNotInterrupt : public IEvalInterrupt
{
public:
  bool IsInterrupted() override { return false; }
};

// The flags an evaluation hands to its machine.
struct EvalOptions
{
  bool localOnly = false;      // every assignment goes to the local scope
  bool undefinedIsNil = true;  // reading a nil variable is no error
};

// The options every caller of this program passes.
extern const EvalOptions DefaultEvalOptions;

// One run of compiled code: a call stack of frames, the value stack that
// all frames share, and the exceptions and breaks that travel through them.
class VMContext
{
public:
  AutoArray<Ref<CallStackItem>, MemAllocLocal<Ref<CallStackItem>, 64>> _callStack;
  int _debugState = 0;
  AutoArray<Breakpoint> _breakpoints;
  int _stepMode = 0;
  int _stepKind = 0;
  int _stepDepth = 0;
  SourceDoc _doc;
  // The instruction being executed, valid while the machine lives so that
  // errors can name its position; _lastInstruction stands in before the
  // first. Its frame keeps its code alive while it runs (a frame restarted
  // in place gets a code that its parent frame holds, like the one it had);
  // _currentHeld keeps it once its frame may go.
  InstructionRef _current;
  Ref<const CompiledCode> _currentHeld;
  InstructionPosition _lastInstruction;
  AutoArray<GameValue, MemAllocLocal<GameValue, 32>> _stack;
  RString _scriptName;
  bool _canSuspend = false;
  bool _localOnly = false;
  bool _undefinedIsNil = true;
  // An instruction raises these through Throw and SetBreak, so that the
  // run loop notices them.
  bool _exceptionThrown = false;
  bool _break = false;
  bool _breakOut = false;
  RString _breakScope;
  GameValue _exceptionValue;
  GameValue _breakValue;
  // A limit was hit (too many frames): the run ends as after a failed
  // instruction.
  bool _aborted = false;
  // A debugger follows the run that is going on.
  bool _debugged = false;
  // An instruction pushed a frame, broke, threw or aborted the run: the run
  // loop takes over before the next instruction.
  bool _frameEvent = false;

  VMContext() = default;
  VMContext(const VMContext &) = delete;
  VMContext &operator=(const VMContext &) = delete;
  ~VMContext();

  // Appends a frame and offers it every breakpoint. Refused, with the
  // frame-depth error, when the call stack is full; the run then ends.
  // Inline: a call and a then body push one each.
  bool PushFrame(GameState &state, CallStackItem *frame)
  {
    _frameEvent = true;
    if (_callStack.Size() >= MaxCallStackDepth) return RefuseFrame(state, frame);
    _callStack.Add(Ref<CallStackItem>(frame));
    if (!_breakpoints.IsEmpty()) OfferBreakpoints(*frame);
    return true;
  }
  void SetBreak(bool breakOut, const GameValue &value, const RString &scope);
  // Throws value as an exception, caught by the nearest frame that takes it.
  void Throw(const GameValue &value);
  // Names the top frame's scope; true when there is no frame.
  bool SetScopeName(const RString &name);

  InstructionPosition LastPosition() const { return _current ? _current.Position() : _lastInstruction; }
  CallStackItem *TopFrame() const { return _callStack.IsEmpty() ? nullptr : _callStack.Last().GetRef(); }
  GameVarSpace *TopScope() const
  {
    CallStackItem *top = TopFrame();
    return top ? &top->_vars : nullptr;
  }
  // The value-stack index at which the top frame's values begin.
  int StackBase() const { return _callStack.IsEmpty() ? 0 : _callStack.Last()->_stackBottom; }
  int StackSize() const { return _stack.Size(); }
  void Push(const GameValue &value) { _stack.Add(value); }
  // Cutting one value (the common case) skips the general resize.
  void CutStack(int size)
  {
    if (size == _stack.Size() - 1 && size >= 0) _stack.DeleteLast();
    else _stack.Resize(size);
  }
  GameValue Pop()
  {
    GameValue value = std::move(_stack.Last());
    _stack.DeleteLast();
    return value;
  }
  // Whether a loop may run its next pass in the sub-frame that ran the last
  // one instead of a fresh frame: no debugger or breakpoint sees the frames.
  bool MayReuseFrames() const { return !_debugged && _breakpoints.IsEmpty(); }

  // Drops every frame, top first.
  void ClearFrames(GameState &state);
  // Keeps the current instruction alive whatever happens to its frame.
  void HoldCurrent()
  {
    if (_currentHeld.GetRef() != _current.code) _currentHeld = _current.code;
  }

  // Runs until the call stack is empty, an instruction fails or a break
  // finds no frame (true), or the run is suspended (false).
  bool Run(GameState &state, int contextBase, IDebugScript *debug, IEvalInterrupt &interrupt);

  // Saves or loads the machine with its frames and values (frameSerialize.cpp);
  // the archive's parameter is the engine. Not saved: the debugger state and
  // the undefined-is-nil flag.
  int Serialize(ParamArchive &ar);

private:
  class ActiveRun;

  // PushFrame past the depth limit: records the error, ends the run and
  // lets the frame go.
  bool RefuseFrame(GameState &state, CallStackItem *frame);
  void OfferBreakpoints(CallStackItem &frame) const;

  // How the top frame's run ended: the run loop looks again at the machine,
  // drops the finished top frame, ends the run (an instruction failed or
  // the budget is spent) or suspends.
  enum class Step
  {
    Again,
    Dropped,
    Stop,
    Suspend,
  };

  void DropTopFrame(GameState &state);
  // DropTopFrame for a code frame on top that has ended: a frame of exactly
  // the kept kind (OnPopped does nothing) goes with its slot. False when no
  // frame is left.
  bool DropCodeFrame(GameState &state, CallStackItemData &frame)
  {
    if (!frame.IsKeptKind()) DropTopFrame(state);
    else
    {
      HoldCurrent();
      Ref<CallStackItem> gone = std::move(_callStack.Last());
      _callStack.DeleteLast();
    }
    return !_callStack.IsEmpty();
  }
  // The value-stack size after instruction index of code has run, from the
  // size before it and the stack base of its frame.
  static int StackAfter(const CompiledCode &code, int index, InstructionKind kind, int before, int base)
  {
    // By kind, in the order of InstructionKind; an array and a statement
    // boundary work theirs out.
    static constexpr signed char Change[] = {1, 1, -1, 0, 0, -1, 0};
    if (kind == InstructionKind::Array) return before + 1 - static_cast<int>(code.Operand(index));
    if (kind != InstructionKind::NewExpression) return before + Change[static_cast<int>(kind)];
    return before > base ? base : before;
  }
  // What every instruction of one RunTopFrame shares.
  struct TopFrameRun
  {
    CallStackItem *frame;
    int index;
    IDebugScript *debug;
    IEvalInterrupt &interrupt;
    bool interruptible; // not the interrupt that never interrupts
    unsigned settings;  // the engine's machine settings when the frame began
    bool plain;         // no debugger, timing or instruction budget
    // Nothing but the run sees the instructions go by: plain, and no one
    // has set a budget or bound another machine since.
    bool Unwatched(const GameState &state) const;
  };
  // ip, when given, is the frame's position of the instruction after this
  // one, which an instruction that takes the next one too moves on.
  bool RunInstruction(GameState &state, ActiveRun &run, const TopFrameRun &top, InstructionRef instruction, int *ip,
                      Step &step);
  // In a plain run, makes the frame now on top of the call stack (not empty)
  // the one top runs, its context begun, unless a break, an exception or a
  // limit needs the run loop (false).
  bool FollowTop(ActiveRun &run, TopFrameRun &top);
  // RunFrame's road for a code frame in an unwatched run: true when RunFrame
  // returns the step in step, false when its own road goes on from where
  // this one left the frame (the run is no longer unwatched, or the frame's
  // position is outside its code).
  bool RunUnwatched(GameState &state, const TopFrameRun &top, CallStackItemData &frame, Step &step);
  // Runs the instructions of the frame of top one after another while
  // nothing else needs the run loop; in a plain run, a code frame that one
  // pushes and the frame below a code frame that ends follow on here.
  Step RunFrame(GameState &state, ActiveRun &run, TopFrameRun &top);
  // Runs the top frame (at index top); in a plain run, a frame that it
  // pushes and the frame below it once it ends follow on here as long as
  // nothing else (a break, an exception, a limit) needs the run loop.
  Step RunTopFrame(GameState &state, ActiveRun &run, IDebugScript *debug, IEvalInterrupt &interrupt, int top);
  // The run loop; true when the run finished or failed, false when it
  // suspended. Run ends the contexts and writes the timing report after it.
  bool RunFrames(GameState &state, ActiveRun &run, IDebugScript *debug, IEvalInterrupt &interrupt);
};

// Inline: every frame pushed on a machine begins here.
inline FrameOrigin FrameOrigin::OnTopOf(const VMContext &vm, int stackBottom, GameState &state)
{
  CallStackItem *top = vm.TopFrame();
  return FrameOrigin{top, top ? &top->_vars : nullptr, stackBottom, state};
}

#include "engine/Evaluator/vmContext.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/debugEngine.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/operatorInstruction.h"
#include "engine/Evaluator/varAccess.h"
#include "essentials/appFrame.h"
#include "essentials/perfTimer.h"
#include <new>
#include <typeinfo>

const EvalOptions DefaultEvalOptions;

VMContext::~VMContext()
{
  // Frames go top first, so that bindings they hold come back in order.
  while (!_callStack.IsEmpty()) _callStack.Resize(_callStack.Size() - 1);
}

bool VMContext::RefuseFrame(GameState &state, CallStackItem *frame)
{
  Ref<CallStackItem> refused(frame);
  state.SetError(EvalFrameDepth);
  _aborted = true;
  return false;
}

void VMContext::OfferBreakpoints(CallStackItem &frame) const
{
  for (const Breakpoint &bp : _breakpoints) frame.SetBreakpoint(bp);
}

void VMContext::SetBreak(bool breakOut, const GameValue &value, const RString &scope)
{
  _break = true;
  _frameEvent = true;
  _breakOut = breakOut;
  _breakScope = scope;
  _breakValue = value;
}

void VMContext::Throw(const GameValue &value)
{
  _exceptionThrown = true;
  _frameEvent = true;
  _exceptionValue = value;
}

bool VMContext::SetScopeName(const RString &name)
{
  CallStackItem *top = TopFrame();
  return !top || top->SetScopeName(name);
}

void VMContext::DropTopFrame(GameState &state)
{
  HoldCurrent();
  Ref<CallStackItem> frame = std::move(_callStack.Last());
  _callStack.DeleteLast();
  frame->OnPopped(state);
}

void VMContext::ClearFrames(GameState &state)
{
  while (!_callStack.IsEmpty()) DropTopFrame(state);
}

namespace
{
// Instruction times of one run, kept only while the timing flag is on.
class EvaluationTiming
{
  struct Entry
  {
    float seconds; // since the start at statement boundaries, else -1
    RString text;
  };
  RString _name;
  int64_t _start = 0;
  AutoArray<Entry> _entries;
  bool _active = false;

public:
  void Start(const GameState &state, const SourceDoc &doc)
  {
    if (!state.IsTimingOn() || doc._filename.IsEmpty()) return;
    _name = doc._filename;
    _start = GetTimeTicks();
    _active = true;
  }
  bool IsActive() const { return _active; }
  void Record(InstructionRef instruction)
  {
    if (!_active) return;
    float seconds = instruction.IsNewExpression() ? ElapsedSeconds(_start) : -1.0f;
    _entries.Add(Entry{seconds, instruction.GetDebugName()});
  }
  void Report()
  {
    if (!_active) return;
    float total = ElapsedSeconds(_start);
    if (total > 0.003f)
      LogMessage("- evaluation of %s ... %.1f ms (%d instructions)", _name.Data(), total * 1000.0f,
                 _entries.Size());
    int previousIndex = 0;
    float previousTime = 0.0f;
    for (int i = 0; i < _entries.Size(); ++i)
    {
      float t = _entries[i].seconds;
      if (t <= 0.0f) continue;
      if (t - previousTime >= 0.001f)
      {
        LogMessage(" ... single expression taking %.1f ms:", (t - previousTime) * 1000.0f);
        for (int j = previousIndex; j < i; ++j) LogMessage("     %s", _entries[j].text.Data());
      }
      previousIndex = i;
      previousTime = t;
    }
    _entries.Clear();
    _name = RString();
    _active = false;
  }
};
} // namespace

// What one call of Run keeps: the evaluation contexts it has begun for the
// frames above the bottom one, and its timing record.
class VMContext::ActiveRun
{
  VMContext &_vm;
  GameState &_state;
  const int _contextBase;
  int _k; // contexts begun for the frames above the bottom one
  EvaluationTiming _timing;

  void EndContext()
  {
    _state.EndContext();
    --_k;
  }
  // Ends the contexts of the top frame and above.
  void EndTopContexts()
  {
    const int top = _vm._callStack.Size() - 1;
    while (_k > top - 1 && _k > _contextBase) EndContext();
  }

public:
  ActiveRun(VMContext &vm, GameState &state, int contextBase)
    : _vm(vm), _state(state), _contextBase(contextBase), _k(contextBase)
  {
    _timing.Start(state, vm._doc);
  }
  ActiveRun(const ActiveRun &) = delete;
  ActiveRun &operator=(const ActiveRun &) = delete;

  // Begins a context for every frame up to index top that has none; a
  // frame's scope that joins the active chain for nothing joins it now,
  // before the frame's first lookup.
  void BeginContexts(int top)
  {
    while (_k < top)
    {
      ++_k;
      CallStackItem &frame = *_vm._callStack[_k];
      _state.BeginContext(frame._context);
      frame._vars.JoinIfFree();
    }
  }
  // Drops the top frame, first ending the contexts of frames at or above it.
  void DropTop()
  {
    EndTopContexts();
    _vm.DropTopFrame(_state);
  }
  // DropTop for frame, the code frame on top, which has ended; false when
  // the call stack is empty after it. Apart from the run loop, which stays
  // smaller.
  [[gnu::noinline]] bool DropCodeFrame(CallStackItemData &frame)
  {
    EndTopContexts();
    return _vm.DropCodeFrame(_state, frame);
  }
  void Record(InstructionRef instruction) { _timing.Record(instruction); }
  bool IsTiming() const { return _timing.IsActive(); }
  // Every way out of a run: the contexts it began end and its timing report
  // is written.
  void Exit()
  {
    while (_k > _contextBase) EndContext();
    _timing.Report();
  }
};

bool VMContext::Run(GameState &state, int contextBase, IDebugScript *debug, IEvalInterrupt &interrupt)
{
  ActiveRun run(*this, state, contextBase);
  const bool debuggedBefore = _debugged;
  _debugged = debug != nullptr;
  // Memory that runs out anywhere in the run (an instruction, a frame, a
  // context) ends it with the error at the running instruction; no
  // exception leaves the machine.
  bool finished = true;
  try
  {
    finished = RunFrames(state, run, debug, interrupt);
  }
  catch (const std::bad_alloc &)
  {
    state.ReportOutOfMemory(nullptr);
  }
  _debugged = debuggedBefore;
  run.Exit();
  return finished;
}

namespace
{
// The steps of no code: nothing runs.
constexpr UnwatchedStep NoSteps[1] = {};

// The common cases of the variable and statement-boundary instructions,
// run in the loop itself: a variable that is found with a value
// (PushFoundVariable), and a statement that left at most its one value.
// Everything else goes to the instruction's own function, which reads again
// and reports.
[[gnu::always_inline]] inline bool RunVariable(GameState &state, VMContext &vm, const CompiledCode &code, int index)
{
  return !PushFoundVariable(state, vm, code, index) && ExecuteVariable(state, vm, code, index);
}

// An assignment of a value that nothing else holds: no copy is made, so the
// value goes to the variable as it is.
[[gnu::always_inline]] inline bool RunAssignment(GameState &state, VMContext &vm, const CompiledCode &code, int index,
                                                 int base)
{
  if (vm.StackSize() != base + 1) return ExecuteAssignment(state, vm, code, index);
  GameValue &top = vm._stack.Last();
  if (!top.IsEmpty() && top.GetData()->RefCounter() > 1) return ExecuteAssignment(state, vm, code, index);
  const bool local = vm._localOnly || (code.Flags(index) & AssignLocal);
  // A global assignment while no namespace is bound fails in the
  // instruction's own function, which reports it.
  if (!local && !state.GetGlobalVariables()) return ExecuteAssignment(state, vm, code, index);
  AssignVariable(state, code.Name(index), vm.Pop(), local);
  return false;
}

[[gnu::always_inline]] inline bool RunNewExpression(GameState &state, VMContext &vm, const CompiledCode &code,
                                                    int index, int base)
{
  const int above = vm.StackSize() - base;
  if (above > 1) return ExecuteNewExpression(state, vm, code, index);
  if (above == 1) vm._stack.DeleteLast();
  return false;
}

// CallStackItemData::NextPass, with the pass of a counted loop, the
// commonest, taken inline (past its first statement boundary when
// pastBoundary: see StepInPlace).
[[gnu::always_inline]] inline bool RunNextPass(GameState &state, VMContext &vm, CallStackItemData &frame,
                                               bool pastBoundary)
{
  if (!frame._loopPass) return false; // as NextPass finds
  CallStackItem *loop = frame._parent;
  if (&typeid(*loop) != &typeid(CallStackItemForBASIC)) return frame.NextPass(state, vm);
  return MayRunNextPassInPlace(state, vm, frame) &&
         static_cast<CallStackItemForBASIC *>(loop)->StepInPlace(state, vm, frame, pastBoundary) && frame._code;
}

// The next pass of a loop pass's loop as a jump back into its body (the
// kinds' JumpToNextPass), where nothing can see a statement boundary go by;
// false, RunNextPass deciding, where it cannot be. The kinds are told apart
// by their type objects' addresses, without comparing names.
[[gnu::always_inline]] inline bool JumpToNextPass(GameState &state, VMContext &vm, CallStackItemData &frame)
{
  CallStackItem *loop = frame._parent;
  const std::type_info *kind = &typeid(*loop);
  if (kind == &typeid(CallStackItemForBASIC))
    return static_cast<CallStackItemForBASIC *>(loop)->JumpToNextPass(state, vm, frame);
  return kind == &typeid(CallStackItemArrayForEach) &&
         static_cast<CallStackItemArrayForEach *>(loop)->JumpToNextPass(state, vm, frame);
}
} // namespace

inline bool VMContext::TopFrameRun::Unwatched(const GameState &state) const
{
  return plain && state.MachineSettings() == settings;
}

// Runs one instruction of the top frame; false when the run loop takes over
// (the step it must take is in step).
[[gnu::always_inline]] inline bool VMContext::RunInstruction(GameState &state, ActiveRun &run, const TopFrameRun &top,
                                                             InstructionRef instruction, int *ip, Step &step)
{
  const CompiledCode &code = *instruction.code;
  const int index = instruction.index;
  const InstructionKind kind = code.Kind(index);
  const int before = _stack.Size();
  // Where a break taken by the frame leaves its value: noted before the
  // instruction runs when a debugger may look, else once the frame stops
  // running instructions (no one else reads it while the frame runs).
  auto noteStackLast = [&] { top.frame->_stackLast = StackAfter(code, index, kind, before, top.frame->_stackBottom); };
  _current = instruction;
  const bool plain = top.Unwatched(state);
  if (!plain)
  {
    noteStackLast();
    run.Record(instruction);
    if (state.GetVMContext() == this) state.SetVMCurrent(&_current);
    if (!state.SpendInstruction())
    {
      state.SetErrorAt(code.Position(index), EvalInstructionBudget);
      step = Step::Stop;
      return false;
    }
    if (top.debug && !DebugBeforeInstruction(state, *this, top.debug, instruction, top.index))
    {
      step = Step::Stop;
      return false;
    }
  }
  bool failed = false;
  switch (kind)
  {
  case InstructionKind::Const:
    // A constant right operand goes straight to the operator after it.
    if (const int taken = ip && plain ? RunConstOperand(state, *this, code, index, top.frame->_stackBottom) : 0)
      *ip += taken;
    else _stack.Add(code.Constant(index));
    break;
  case InstructionKind::Variable: failed = RunVariable(state, *this, code, index); break;
  case InstructionKind::Operator:
    // An update of a variable in place takes the assignment after it too,
    // when nothing but the run sees the instructions go by.
    if (ip && plain && RunUpdateInPlace(state, *this, code, index, top.frame->_stackBottom)) ++*ip;
    else failed = RunOperator(state, *this, code, index, top.frame->_stackBottom);
    break;
  case InstructionKind::Function: failed = RunFunction(state, *this, code, index, top.frame->_stackBottom); break;
  case InstructionKind::Array: failed = ExecuteArray(state, *this, code, index); break;
  case InstructionKind::Assignment:
    failed = RunAssignment(state, *this, code, index, top.frame->_stackBottom);
    break;
  case InstructionKind::NewExpression:
    failed = RunNewExpression(state, *this, code, index, top.frame->_stackBottom);
    if (!failed && top.interruptible && top.interrupt.IsInterrupted())
    {
      noteStackLast();
      step = Step::Suspend;
      return false;
    }
    break;
  }
  // The same frame gives the next instruction unless the one just run
  // failed or left something for the run loop.
  step = failed ? Step::Stop : Step::Again;
  if (!failed && !_frameEvent) return true;
  noteStackLast();
  return false;
}

inline bool VMContext::FollowTop(ActiveRun &run, TopFrameRun &top)
{
  if (_aborted || _exceptionThrown || _break) return false;
  const int index = _callStack.Size() - 1;
  run.BeginContexts(index);
  top.frame = _callStack[index];
  top.index = index;
  return true;
}

// The instructions of a code frame from its position on, and its next
// passes, while nothing but the run sees them go by: RunFrame's road with
// what RunInstruction decides per instruction decided once (the run stays
// unwatched while the settings do, and a constant cannot change them).
[[gnu::always_inline]] inline bool VMContext::RunUnwatched(GameState &state, const TopFrameRun &top,
                                                           CallStackItemData &frame, Step &step)
{
  const int &base = frame._stackBottom;
  int &ip = frame._ip;
  for (;;)
  {
    const GameDataCode *const data = frame._code;
    const CompiledCode *const code = data ? data->GetCode().Code() : nullptr;
    // Without memory for the code's steps the frame takes the other road.
    const UnwatchedStep *const steps = code ? code->Steps() : NoSteps;
    if (!steps) [[unlikely]]
      return false;
    // The passes of a loop that keep the code keep its steps too.
    for (;;)
    {
      if (ip < 0) [[unlikely]]
        return false;
      // The size, and below the kind, are read again where they are needed:
      // the loop keeps fewer values at hand across the instructions it runs.
      // Each instruction goes by its step, which the code's steps tell.
      while (code && ip < code->Size())
      {
        const int index = ip++;
        _current = InstructionRef(code, index);
        const UnwatchedStep kind = steps[index];
        if (kind <= UnwatchedStep::Const)
        {
          if (const int taken = kind == UnwatchedStep::ConstOperand
                                  ? RunStepConstOperand(state, *this, *code, index, base, steps)
                                  : 0)
            ip += taken;
          else _stack.Add(code->Constant(index));
          continue;
        }
        const int before = _stack.Size();
        bool failed = false;
        int taken = 0; // the instructions up to a "then" that this one took too
        switch (kind)
        {
        case UnwatchedStep::Const:
        case UnwatchedStep::ConstOperand: break;
        // A found variable and an update in place fail at nothing, leave no
        // frame event and change no machine setting: the next instruction
        // follows at once; so does a variable that its operators take.
        case UnwatchedStep::VariableUpdate:
          if (const int took = RunVariableUpdate(state, *this, *code, index, base))
          {
            ip += took;
            continue;
          }
          if (PushFoundVariable(state, *this, *code, index)) continue;
          failed = ExecuteVariable(state, *this, *code, index);
          break;
        case UnwatchedStep::VariableOperand:
          if (const int took = RunVariableOperand(state, *this, *code, index, steps))
          {
            ip += took;
            continue;
          }
          [[fallthrough]];
        case UnwatchedStep::Variable:
          if (PushFoundVariable(state, *this, *code, index)) continue;
          failed = ExecuteVariable(state, *this, *code, index);
          break;
        case UnwatchedStep::Operator:
          if (RunUpdateInPlace(state, *this, *code, index, base))
          {
            ++ip;
            continue;
          }
          if (const CodeOperatorRun ran = RunCodeOperator(state, *this, *code, index, base, top.interruptible);
              ran != CodeOperatorRun::None)
          {
            if (ran == CodeOperatorRun::DoneWithNext) taken = 1;
          }
          else failed = RunOperator(state, *this, *code, index, base);
          break;
        case UnwatchedStep::Function:
          taken = RunIfThen(state, *this, *code, index, base, top.interruptible);
          if (!taken) failed = RunFunction(state, *this, *code, index, base);
          break;
        case UnwatchedStep::Array: failed = ExecuteArray(state, *this, *code, index); break;
        case UnwatchedStep::Assignment: failed = RunAssignment(state, *this, *code, index, base); break;
        case UnwatchedStep::NewExpression:
          failed = RunNewExpression(state, *this, *code, index, base);
          if (!failed && top.interruptible && top.interrupt.IsInterrupted())
          {
            frame._stackLast = StackAfter(*code, index, code->Kind(index), before, base);
            step = Step::Suspend;
            return true;
          }
          break;
        }
        if (taken)
        {
          // The frame goes on, or stops where that "then" left its values: the
          // if value's place is the last, the top one before an "if" (taken
          // with its "then"), the third from the top before an "else" (taken
          // with the "then" after it); a body that ran at once may have left
          // others above it since.
          ip += taken;
          if (_frameEvent)
          {
            frame._stackLast = taken == 1 ? before - 2 : before;
            step = Step::Again;
            return true;
          }
        }
        else if (failed || _frameEvent)
        {
          frame._stackLast = StackAfter(*code, index, code->Kind(index), before, base);
          step = failed ? Step::Stop : Step::Again;
          return true;
        }
        if (state.MachineSettings() != top.settings) [[unlikely]]
          return false;
      }
      // As RunFrame goes on past the end, with nothing watching: a loop's
      // next pass is a jump where it can be.
      if (frame._loopPass && !top.interruptible && JumpToNextPass(state, *this, frame)) continue;
      if (!RunNextPass(state, *this, frame, !top.interruptible) || frame._code->GetCode().Size() == 0)
      {
        step = Step::Dropped;
        return true;
      }
      if (state.MachineSettings() != top.settings) return false;
      if (frame._code != data) break;
    }
  }
}

VMContext::Step VMContext::RunFrame(GameState &state, ActiveRun &run, TopFrameRun &top)
{
  Step step;
  CallStackItemData *codeFrame = top.frame->AsCodeFrame();
  while (codeFrame)
  {
    bool ended = true;
    if (top.Unwatched(state) && RunUnwatched(state, top, *codeFrame, step))
    {
      // The frame ended, pushed a frame (or left an event), or the run stops.
      if (step == Step::Again) ended = false;
      else if (step != Step::Dropped) return step;
    }
    else
    {
      // The instructions of the frame's code one after another; past its
      // end the frame finishes or restarts as the next pass of its loop.
      const GameDataCode *data = codeFrame->_code;
      const CompiledCode *code = data ? data->GetCode().Code() : nullptr;
      const int size = code ? code->Size() : 0;
      // Only the run past the end restarts the frame with other code; a
      // position outside the code (as a loaded frame may carry) ends the run.
      if (codeFrame->_ip >= 0)
        while (codeFrame->_ip < size)
        {
          const int index = codeFrame->_ip++;
          if (RunInstruction(state, run, top, InstructionRef(code, index), &codeFrame->_ip, step)) [[likely]]
            continue;
          // A frame that the instruction pushed in a plain run runs on here.
          if (step != Step::Again || !top.plain) return step;
          ended = false;
          break;
        }
      // An empty code restarted finishes at once, as a fresh frame would.
      // No one sees a statement boundary go by where it cannot suspend the
      // run and no instruction is timed, counted or stepped through.
      const bool unseen = !top.interruptible && top.Unwatched(state);
      if (ended && RunNextPass(state, *this, *codeFrame, unseen) && codeFrame->_code->GetCode().Size() != 0) continue;
    }
    if (ended)
    {
      if (!top.plain) return Step::Dropped;
      // In a plain run the frame below goes on here once the ended one is
      // dropped.
      if (!run.DropCodeFrame(*codeFrame)) return Step::Again;
    }
    if (!FollowTop(run, top)) return Step::Again;
    _frameEvent = false;
    // Other kinds of frame run their own Execute below.
    codeFrame = top.frame->AsCodeFrame();
  }
  // A text's frame hands out its instructions in order from its own list.
  int *ip = typeid(*top.frame) == typeid(CallStackItemSimple) ? &static_cast<CallStackItemSimple *>(top.frame)->_ip
                                                               : nullptr;
  for (;;)
  {
    int result = CallStackItem::Finished;
    const InstructionRef instruction = top.frame->Execute(result, state, *this);
    if (result != CallStackItem::Instruction)
      return result == CallStackItem::Finished ? Step::Dropped
             : result == CallStackItem::Suspend ? Step::Suspend
                                                : Step::Again;
    if (!RunInstruction(state, run, top, instruction, ip, step)) return step;
  }
}

VMContext::Step VMContext::RunTopFrame(GameState &state, ActiveRun &run, IDebugScript *debug,
                                       IEvalInterrupt &interrupt, int top)
{
  // Errors without a position of their own take the instruction running.
  if (state.GetVMContext() == this) state.SetVMCurrent(&_current);
  // Without a debugger, a timing record or a budget, an instruction of this
  // machine needs no more than running, as long as no one sets a budget or
  // binds another machine.
  TopFrameRun running{_callStack[top],
                      top,
                      debug,
                      interrupt,
                      typeid(interrupt) != typeid(EvalDoNotInterrupt),
                      state.MachineSettings(),
                      !debug && !run.IsTiming() && state.GetInstructionBudget() < 0 &&
                        state.GetVMContext() == this};
  for (;;)
  {
    _frameEvent = false;
    const Step step = RunFrame(state, run, running);
    if (!running.plain || (step != Step::Again && step != Step::Dropped)) return step;
    if (step == Step::Dropped) run.DropTop();
    // The run loop takes over what a frame left behind for it.
    if (_callStack.IsEmpty() || !FollowTop(run, running)) return Step::Again;
  }
}

bool VMContext::RunFrames(GameState &state, ActiveRun &run, IDebugScript *debug, IEvalInterrupt &interrupt)
{
  while (!_callStack.IsEmpty())
  {
    if (_aborted) return true;
    if (_exceptionThrown)
    {
      bool handled = false;
      while (!_callStack.IsEmpty())
      {
        if (TopFrame()->OnException(state, *this))
        {
          handled = true;
          break;
        }
        run.DropTop();
      }
      if (!handled) state.SetError(EvalUnhandledException, _exceptionValue.GetText().Data());
      if (state.GetLastError() != EvalOK || !handled) return true;
    }
    else if (_break)
    {
      bool accepted = false;
      while (!_callStack.IsEmpty())
      {
        if (TopFrame()->OnBreak(state, *this))
        {
          accepted = true;
          break;
        }
        run.DropTop();
      }
      // The run ends when no frame takes the break or an error is recorded.
      if (!accepted || state.GetLastError() != EvalOK) return true;
    }

    int top = _callStack.Size() - 1;
    run.BeginContexts(top);

    Step step = RunTopFrame(state, run, debug, interrupt, top);
    if (step == Step::Stop) return true;
    if (step == Step::Dropped) run.DropTop();
    if (step != Step::Suspend) continue;
    if (_canSuspend) return false;
    LogError("Suspending not allowed in this context");
    // Shown and cleared at once; an error recorded before stays.
    if (state.GetLastError() == EvalOK)
    {
      state.SetError(EvalGen);
      state.ShowError();
      state.SetError(EvalOK);
    }
    run.DropTop();
  }
  return true;
}

#include "engine/Evaluator/numberRun.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/numberForm.h"
#include "engine/Evaluator/varAccess.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/Memory/memoryBudget.h"
#include <algorithm>
#include <climits>
#include <new>
#include <type_traits>
#include <vector>

namespace
{
// Runs of a code that gave up, after which the engine leaves the code to
// the machine.
constexpr int GiveUpsKept = 8;
// The calls that one run holds at most.
constexpr int MaxEngineCalls = 1024;

// The growth rules of the machine's stacks.
using ValueStackAllocator = MemAllocLocal<GameValue, 32>;
using CallStackAllocator = MemAllocLocal<Ref<CallStackItem>, 64>;
static_assert(std::is_same_v<decltype(VMContext::_stack), AutoArray<GameValue, ValueStackAllocator>>);
static_assert(std::is_same_v<decltype(VMContext::_callStack), AutoArray<Ref<CallStackItem>, CallStackAllocator>>);

// A value of the engine, and the object that the machine would hold for
// it where it would be one that is there already (a constant's, a
// variable's, the argument's); null for a kernel's result.
struct NumberValue
{
  enum Kind : uint8_t
  {
    Nothing,
    Number,
    Bool,
    Code,
    For, // a counted loop's header, its fields in its call's
  };
  Kind kind = Nothing;
  bool truth = false;
  float number = 0.0f;
  GameData *object = nullptr;
  // The held write (NumberRun::Write) whose variable the value was read
  // from, -1 for none: the machine would hold the variable's object, which
  // is made only when the run ends.
  int8_t write = -1;
};

// A call of the engine: where it runs in its form, its values (its bodies'
// too), its "_this" and where the machine would have its values begin.
struct EngineCall
{
  const NumberForm *form;
  int ip; // the next op
  int h;  // values
  int base;
  InstructionRef opener;
  NumberValue arg;
  // The header of the counted loop being made: its name (lower case) and
  // from, to and step.
  const std::string *forName;
  float forSpec[3];
  NumberValue values[NumberFrameValues];
};

// The header of a counted loop that the machine made, for a run that begins
// with the loop (RunNumberLoop).
struct LoopHeader
{
  std::string name;
  float from, to, step;
};

// A counted loop that runs: its variable's name, the
// variable's value, the bound and step as the machine keeps them, its
// passes, and what it charged for its header.
struct EngineLoop
{
  const VarName *var;
  float value;
  float limit;
  float step;
  long long passes;
  long long specCharge;
};

// The calls of the runs of this thread, kept (outside the budget, as the
// code's steps are) so that a run allocates nothing once they have grown
// to its depth.
thread_local std::vector<EngineCall> Calls;

// One run of the engine, and the machine as its frames would leave it: the
// call stack, the context stack and the value stack as they would grow
// (and the context stack shrink), and the budget charged with an upper
// bound of what the frames and that growth would hold, until the run ends.
class NumberRun
{
public:
  int height;          // the call stack's height
  int callCapacity;    // and capacity
  int contexts;        // the context stack's height
  int contextCapacity; // and capacity
  int valueCapacity;   // the value stack's capacity
  // The instruction that the machine would leave as the running one.
  InstructionRef last;

  NumberRun(GameState &state, const VMContext &vm)
    : height(vm._callStack.Size()), callCapacity(vm._callStack.MaxSize()), contexts(state.GetContextDepth()),
      contextCapacity(state.GetContextCapacity()), valueCapacity(vm._stack.MaxSize()), _state(state),
      _budget(MemoryBudget::Current()), _spare(_budget ? 0 : LLONG_MAX / 4),
      _globals(vm._localOnly ? nullptr : state.GetGlobalVariables()), _maxPasses(state.GetMaxLoopPasses())
  {
    FindRoom();
  }
  NumberRun(const NumberRun &) = delete;
  NumberRun &operator=(const NumberRun &) = delete;
  ~NumberRun() { GiveBack(); }
  // Gives back what the run charged on the budget.
  void GiveBack()
  {
    if (!_budget) return;
    _budget->Release(_charged);
    _charged = _spare = 0;
  }

  // Runs the code of form, whose "_this" is arg and whose values begin at
  // base, called by the instruction opener: its result in result. False
  // when the run gives up.
  // With loop, the code runs as the body of the loop that the machine
  // began on it: no frame of the code's own.
  bool Run(const NumberForm &form, const NumberValue &arg, int base, InstructionRef opener, NumberValue &result,
           const LoopHeader *loop = nullptr);
  // Makes the held writes as the assignments would have made them, in the
  // order of their first writes.
  void MakeWrites();

private:
  GameState &_state;
  MemoryBudget *const _budget;
  // What the run has charged on the budget, and the part of it that no
  // frame or growth holds yet: charged a step ahead, so that most frames
  // take their charge without a call of the budget. Without a budget,
  // room without end.
  static constexpr long long ChargeStep = 16384;
  long long _charged = 0;
  long long _spare;
  // The call stack height below which a frame is pushed without the call
  // stack or the context stack growing and within the depth limit.
  int _roomyHeight = 0;
  // The thread's calls: their storage, how many it holds, the one that runs.
  EngineCall *_calls = nullptr;
  int _room = 0;
  int _top = -1;
  // Names read (the machine does not change while the engine runs, so a
  // name read once reads the same again): the last few.
  static constexpr int KeptNames = 4;
  const VarName *_names[KeptNames] = {};
  NumberValue _named[KeptNames];
  int _nextName = 0;
  // The global assignments of the run, held until it ends (reads see
  // them): the variable that each changes (one there already) and its
  // last value. Null globals: assignments give up (none bound, or the
  // machine assigns locally only).
  struct HeldWrite
  {
    const VarName *name;
    GameVariable *variable;
    NumberValue value;
  };
  static constexpr int MaxWrites = 8;
  GameDataNamespace *const _globals;
  HeldWrite _writes[MaxWrites];
  int _written = 0;
  // The counted loops that run, the innermost last.
  static constexpr int MaxLoops = 32;
  EngineLoop _loops[MaxLoops];
  int _loopCount = 0;
  const long long _maxPasses;
  // The form of the code value called last.
  const GameData *_formCode = nullptr;
  const NumberForm *_form = nullptr;

  // The machine pushes the frame (within the depth limit) and begins its
  // context, and the frame holds its values: false where the machine would
  // refuse it or pass the budget.
  [[gnu::always_inline]] bool Push(const NumberFrame &frame, int base)
  {
    if (height >= _roomyHeight || base + frame.height > valueCapacity || !Charge(frame.charge))
      return PushGrowing(frame, base);
    ++height;
    ++contexts;
    return true;
  }
  // The frame's context ends and the frame goes, giving back what it held;
  // false where the context stack's shrinking passes the budget.
  [[gnu::always_inline]] bool Pop(const NumberFrame &frame)
  {
    --height;
    _spare += frame.charge;
    return GameState::ContextCapacityAfterEnd(contextCapacity, --contexts) == contextCapacity || Shrink();
  }
  // Push where a container grows (or the frame is refused): each growth
  // by the container's own rule, its new block charged (the old one is
  // held until it is moved).
  [[gnu::noinline]] bool PushGrowing(const NumberFrame &frame, int base)
  {
    if (height >= MaxCallStackDepth) return false;
    if (!Grow<CallStackAllocator>(callCapacity, height + 1, sizeof(Ref<CallStackItem>)) ||
        !Grow<MemAllocD>(contextCapacity, contexts + 1, sizeof(Ref<GameEvaluator>)) ||
        !Grow<ValueStackAllocator>(valueCapacity, base + frame.height, sizeof(GameValue)) || !Charge(frame.charge))
      return false;
    ++height;
    ++contexts;
    FindRoom();
    return true;
  }
  // Pop where the context stack shrinks: its new block charged.
  [[gnu::noinline]] bool Shrink()
  {
    contextCapacity = GameState::ContextCapacityAfterEnd(contextCapacity, contexts);
    FindRoom();
    return Charge(BlockCost(static_cast<size_t>(contextCapacity) * sizeof(Ref<GameEvaluator>)));
  }
  template <class Allocator>
  bool Grow(int &capacity, int size, size_t element)
  {
    while (capacity < size)
    {
      capacity += Allocator::Grow(capacity);
      if (!Charge(BlockCost(static_cast<size_t>(capacity) * element))) return false;
    }
    return true;
  }
  void FindRoom()
  {
    _roomyHeight = std::min({MaxCallStackDepth, callCapacity, contextCapacity - (contexts - height)});
  }
  [[gnu::always_inline]] bool Charge(long long bytes)
  {
    if (bytes > _spare) return ChargeMore(bytes);
    _spare -= bytes;
    return true;
  }
  [[gnu::noinline]] bool ChargeMore(long long bytes)
  {
    if (!_budget) return false;
    const long long need = bytes - _spare;
    long long take = need + ChargeStep;
    if (!_budget->Charge(take) && !_budget->Charge(take = need)) return false;
    _charged += take;
    _spare += take - bytes;
    return true;
  }

  // The value of a name as the machine reads it (a local name is none of
  // the engine's frames'): a plain number, bool or code that a variable
  // holds; false for anything else.
  bool Read(const VarName &name, NumberValue &value)
  {
    // A loop's variable, the innermost binding of its name.
    if (name.IsLocal())
      for (int k = _loopCount; k-- > 0;)
        if (_loops[k].var == &name)
        {
          value = {NumberValue::Number, false, _loops[k].value, nullptr};
          return true;
        }
    for (int k = 0; k < _written; ++k)
      if (_writes[k].name == &name)
      {
        value = _writes[k].value;
        value.write = static_cast<int8_t>(k);
        return true;
      }
    for (int k = 0; k < KeptNames; ++k)
      if (_names[k] == &name)
      {
        value = _named[k];
        return true;
      }
    const VariableRead read = ReadVariable(_state, name);
    if (read.outcome != VariableRead::Found || !read.variable) return false;
    const GameValue &held = read.variable->_value;
    if (GameDataScalar *number = PlainScalar(held)) value = {NumberValue::Number, false, number->Value(), number};
    else if (GameDataBool *truth = PlainBool(held))
      value = {NumberValue::Bool, truth->GameDataBool::GetBool(), 0.0f, truth};
    else if (GameDataCode *code = CodeArg(held)) value = {NumberValue::Code, false, 0.0f, code};
    else return false;
    _names[_nextName] = &name;
    _named[_nextName] = value;
    _nextName = (_nextName + 1) % KeptNames;
    return true;
  }
  // Holds "name = value" of a global name, as the machine would assign it:
  // a number shared where it is the constant just before (ofConstant),
  // else a copy (made at the end); a bool shared. False (give up) for
  // other values, a variable that is not there yet or that a local
  // binding hides, or past MaxWrites.
  bool Write(const VarName &name, const NumberValue &value, bool ofConstant)
  {
    if (value.kind != NumberValue::Number && value.kind != NumberValue::Bool) return false;
    NumberValue held = value;
    held.write = -1;
    if (held.kind == NumberValue::Number && !ofConstant) held.object = nullptr;
    for (int k = 0; k < _written; ++k)
      if (_writes[k].name == &name)
      {
        _writes[k].value = held;
        return true;
      }
    if (!_globals || _written == MaxWrites) return false;
    GameVariable *variable = _globals->Find(name);
    const GameVarSpace *local = _state.GetLocalVariables();
    if (!variable || (local && local->Find(name)) || !Charge(BlockCost(sizeof(GameDataScalar)))) return false;
    _writes[_written++] = HeldWrite{&name, variable, held};
    return true;
  }
  const NumberForm *FormOf(const GameData *code)
  {
    if (code != _formCode)
    {
      const CompiledCode *compiled = static_cast<const GameDataCode *>(code)->GetCode().Code();
      _form = compiled ? NumberFormOf(*compiled) : nullptr;
      _formCode = code;
    }
    return _form;
  }

  // Begins a counted loop of the header that call made (the name and from, to,
  // step) as "do" begins it: false where the machine would do otherwise
  // than run it (or end it at once) in a frame of its own.
  bool BeginLoop(const EngineCall &call, const NumberFrame &frame, int base, long long specCharge)
  {
    if (_loopCount == MaxLoops) return false;
    EngineLoop &loop = _loops[_loopCount];
    // A name that no one holds the machine would intern: left to it.
    if (!(loop.var = FindVarName(NameKey(call.forName->c_str()))) || !Push(frame, base)) return false;
    ++_loopCount;
    loop.value = call.forSpec[0];
    // The bound lies half a step beyond the end, as the machine puts it.
    loop.limit = static_cast<float>(static_cast<double>(call.forSpec[1]) + static_cast<double>(call.forSpec[2]) * 0.5);
    loop.step = call.forSpec[2];
    loop.passes = 0;
    loop.specCharge = specCharge;
    return true;
  }
  // The innermost loop's next pass (its first where first): 1 where it
  // runs (the variable set), 0 where the loop ends, -1 where the machine
  // would stop with an error (a step that no longer moves the variable,
  // the pass limit).
  int NextPass(bool first)
  {
    EngineLoop &loop = _loops[_loopCount - 1];
    const float value = first ? loop.value : loop.value + loop.step;
    if (!(loop.step >= 0.0f ? value < loop.limit : value > loop.limit)) return 0;
    if (value + loop.step == value || loop.passes >= _maxPasses) return -1;
    ++loop.passes;
    loop.value = value;
    return 1;
  }
  // The innermost loop ends: its frame goes (its pass's before it, where
  // one ran).
  bool EndLoop(const NumberFrame *pass, const NumberFrame &frame)
  {
    if (pass && !Pop(*pass)) return false;
    _spare += _loops[--_loopCount].specCharge;
    return Pop(frame);
  }

  // Begins a call of form's code on top of the calls (its frame pushed).
  bool Begin(const NumberForm &form, const NumberValue &arg, int base, InstructionRef opener, bool framed = true)
  {
    if ((framed && !Push(form.frames[form.top], base)) || (++_top == _room && !MoreCalls())) return false;
    EngineCall &call = _calls[_top];
    call.form = &form;
    call.ip = 0;
    call.h = 1; // the call's result place, empty at first
    call.base = base;
    call.opener = opener;
    call.arg = arg;
    call.values[0] = NumberValue();
    return true;
  }
  // The thread's calls grown (none past MaxEngineCalls); false where they
  // cannot grow.
  [[gnu::noinline]] bool MoreCalls()
  {
    if (_room >= MaxEngineCalls) return false;
    try
    {
      Calls.resize(std::max<size_t>(64, 2 * Calls.size()));
    }
    catch (const std::bad_alloc &)
    {
      return false;
    }
    _calls = Calls.data();
    _room = static_cast<int>(Calls.size());
    return true;
  }
};

bool NumberRun::Run(const NumberForm &form, const NumberValue &arg, int base, InstructionRef opener,
                    NumberValue &result, const LoopHeader *loop)
{
  _calls = Calls.data();
  _room = static_cast<int>(Calls.size());
  if (!Begin(form, arg, base, opener, !loop)) return false;
  if (loop)
  {
    // The loop's header and its body's code are the first two values.
    EngineCall &call = _calls[0];
    call.ip = form.loopAt;
    call.h = 2;
    call.values[0] = {NumberValue::For, false, 0.0f, nullptr};
    call.values[1] = {NumberValue::Code, false, 0.0f, nullptr};
    call.forName = &loop->name;
    call.forSpec[0] = loop->from;
    call.forSpec[1] = loop->to;
    call.forSpec[2] = loop->step;
  }
  for (;;)
  {
    EngineCall &call = _calls[_top];
    const NumberOp *const ops = call.form->ops.data();
    const NumberFrame *const frames = call.form->frames.data();
    NumberValue *const values = call.values;
    int h = call.h;
    int i = call.ip;
    for (;;)
    {
      const NumberOp &op = ops[i++];
      switch (op.kind)
      {
      case NumberOpKind::Boundary: h = op.base; break;
      case NumberOpKind::Number: values[h++] = {NumberValue::Number, false, op.number, op.object}; break;
      case NumberOpKind::Bool: values[h++] = {NumberValue::Bool, op.truth, 0.0f, op.object}; break;
      case NumberOpKind::Code: values[h++] = {NumberValue::Code, false, 0.0f, op.object}; break;
      case NumberOpKind::This:
        // A loop's body that the machine began reads "_this" as it found it.
        if (call.arg.kind == NumberValue::Nothing) return false;
        values[h++] = call.arg;
        break;
      case NumberOpKind::Name:
        if (!Read(*op.name, values[h++])) return false;
        break;
      case NumberOpKind::Arith:
      case NumberOpKind::ArithConst:
      {
        const bool constant = op.kind == NumberOpKind::ArithConst;
        NumberValue &a = values[constant ? h - 1 : h - 2];
        const float b = constant ? op.number : values[h - 1].number;
        if (a.kind != NumberValue::Number || (!constant && values[h - 1].kind != NumberValue::Number) ||
            (op.zeroFails && b == 0.0f))
          return false;
        a = {NumberValue::Number, false, op.arith(_state, a.number, b), nullptr};
        if (!constant) --h;
        break;
      }
      case NumberOpKind::Compare:
      case NumberOpKind::CompareConst:
      {
        const bool constant = op.kind == NumberOpKind::CompareConst;
        NumberValue &a = values[constant ? h - 1 : h - 2];
        const float b = constant ? op.number : values[h - 1].number;
        if (a.kind != NumberValue::Number || (!constant && values[h - 1].kind != NumberValue::Number)) return false;
        a = {NumberValue::Bool, op.compare(a.number, b), 0.0f, nullptr};
        if (!constant) --h;
        break;
      }
      case NumberOpKind::Unary:
      case NumberOpKind::UnaryCompare:
      {
        NumberValue &x = values[h - 1];
        if (x.kind != NumberValue::Number) return false;
        if (op.kind == NumberOpKind::Unary) x = {NumberValue::Number, false, op.unary(_state, x.number), nullptr};
        else x = {NumberValue::Bool, op.unaryCompare(x.number), 0.0f, nullptr};
        break;
      }
      case NumberOpKind::Call:
      {
        // The callee's values begin at the argument's place (copied: the
        // calls may move as they grow).
        const NumberValue args = values[h - 2];
        const NumberValue &code = values[h - 1];
        if (args.kind != NumberValue::Number || code.kind != NumberValue::Code) return false;
        const NumberForm *callee = FormOf(code.object);
        call.h = h;
        call.ip = i;
        if (!callee || !Begin(*callee, args, call.base + h - 2, InstructionRef(op.code, op.index))) return false;
        goto called;
      }
      case NumberOpKind::If:
      {
        // The chosen body's frame begins at the condition's place, which
        // it empties; without a body, "then" empties it.
        NumberValue &condition = values[h - 1];
        if (condition.kind != NumberValue::Bool) return false;
        const int body = condition.truth ? op.frame : op.elseFrame;
        condition = NumberValue();
        if (body < 0)
        {
          last = InstructionRef(op.code, op.index);
          i = op.after;
        }
        else
        {
          if (body == op.elseFrame) i = op.elseAt;
          if (!Push(frames[body], call.base + h - 1)) return false;
        }
        break;
      }
      case NumberOpKind::EndBody:
        if (!op.keepLast) last = InstructionRef(op.code, op.index);
        if (!Pop(frames[op.frame])) return false;
        i = op.after;
        break;
      case NumberOpKind::Assign:
        if (!Write(*op.name, values[--h], op.ofConstant)) return false;
        break;
      case NumberOpKind::Nothing: values[h++] = NumberValue(); break;
      case NumberOpKind::ForName:
        if (!Charge(ForSpecCharge)) return false;
        call.forName = &call.form->loopNames[op.field];
        call.forSpec[0] = 0.0f;
        call.forSpec[1] = 0.0f;
        call.forSpec[2] = 1.0f;
        values[h++] = {NumberValue::For, false, 0.0f, nullptr};
        break;
      case NumberOpKind::ForField:
        if (values[h - 2].kind != NumberValue::For || values[h - 1].kind != NumberValue::Number) return false;
        call.forSpec[op.field] = values[--h].number;
        break;
      case NumberOpKind::Loop:
      {
        // The loop's frame, then its passes' frame, begin at the header's
        // place, which holds the loop's value: nothing at first, then
        // each pass's.
        if (values[h - 2].kind != NumberValue::For || values[h - 1].kind != NumberValue::Code ||
            !BeginLoop(call, frames[op.loopFrame], call.base + h - 2, op.code ? ForSpecCharge : 0))
          return false;
        values[--h - 1] = NumberValue();
        last = op.code ? InstructionRef(op.code, op.index) : call.opener;
        const int pass = NextPass(true);
        if (pass < 0) return false;
        if (pass == 0)
        {
          if (!EndLoop(nullptr, frames[op.loopFrame])) return false;
          i = op.after;
        }
        else if (!Push(frames[op.frame], call.base + h - 1)) return false;
        break;
      }
      case NumberOpKind::EndPass:
      {
        if (!op.keepLast) last = InstructionRef(op.code, op.index);
        const int pass = NextPass(false);
        if (pass < 0) return false;
        if (pass > 0) i = op.elseAt;
        else
        {
          if (!EndLoop(&frames[op.frame], frames[op.loopFrame])) return false;
          i = op.after;
        }
        break;
      }
      case NumberOpKind::End: goto ended;
      }
    }
  ended:
    {
      // The call has ended: the running instruction as it leaves it.
      const NumberForm &ended = *call.form;
      const NumberValue value = values[0];
      // A loop's body that the machine began has no frame of its own; the
      // loop leaves the running instruction.
      if (!loop || _top > 0)
      {
        if (ended.empty) last = call.opener;
        else if (!ended.keepLast) last = ended.last;
        if (!Pop(ended.frames[ended.top])) return false;
      }
      if (--_top < 0)
      {
        result = value;
        return true;
      }
      // Its result takes the place of the call's operands in the caller.
      EngineCall &caller = _calls[_top];
      caller.values[--caller.h - 1] = value;
    }
  called:;
  }
}

void NumberRun::MakeWrites()
{
  for (int k = 0; k < _written; ++k)
  {
    GameVariable &variable = *_writes[k].variable;
    const NumberValue &value = _writes[k].value;
    GameDataScalar *held = PlainScalar(variable._value);
    if (value.object) variable._value = GameValue(value.object);
    else if (value.kind == NumberValue::Bool) variable._value = GameValue(value.truth);
    // A number that only the variable holds takes the new value in place,
    // as the machine's update does.
    else if (held && held->RefCounter() == 1) held->SetScalar(value.number);
    else variable._value = GameValue(new GameDataScalar(value.number));
    variable._readOnly = false;
  }
}

// The array's capacity grown to capacity as adding one element at a time
// grows it (capacity is one of the steps of its growth rule); std::bad_alloc
// when memory runs out, the array as it was but for steps taken.
template <class Allocator, class Array>
void GrowTo(Array &array, int capacity)
{
  while (array.MaxSize() < capacity)
  {
    const int was = array.MaxSize();
    array.Reserve(was + 1, was + Allocator::Grow(was));
  }
}

// Whether a run may begin on form: the form gives up rarely enough, no
// debugger or breakpoint sees the frames, and no refusal is to come (it
// must meet the charges the machine makes).
bool MayRun(const VMContext &vm, const NumberForm &form)
{
  const MemoryBudget *budget = MemoryBudget::Current();
  return form.giveUps.load(std::memory_order_relaxed) < GiveUpsKept && vm.MayReuseFrames() &&
         !(budget && budget->RefusalPending());
}

// Runs form (with loop: as the body of that loop) with "_this" arg, its
// values beginning at the top two operands of vm's value stack, called by
// the running instruction. Where it runs to its end, the machine is as
// the frames would have left it and slot (the lower operand) holds the
// result (reusable, a number, takes it where only slot holds it); true.
// Else nothing has changed; false.
bool RunForm(GameState &state, VMContext &vm, const NumberForm &form, const NumberValue &arg, GameValue &slot,
             GameDataScalar *reusable, const LoopHeader *loop)
{
  NumberValue result;
  NumberRun run(state, vm);
  // A result read from a variable written in the run would be the
  // variable's object, made only at the end: such runs are left to the
  // machine, as are results that are no plain value.
  if (!run.Run(form, arg, vm.StackSize() - 2, vm._current, result, loop) || result.write >= 0 ||
      result.kind == NumberValue::For || (result.kind == NumberValue::Code && !result.object))
  {
    form.giveUps.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  run.GiveBack();
  // The containers keep the capacities that the frames would have given
  // them.
  try
  {
    GrowTo<ValueStackAllocator>(vm._stack, run.valueCapacity);
    GrowTo<CallStackAllocator>(vm._callStack, run.callCapacity);
    state.SetContextCapacity(run.contextCapacity);
  }
  catch (const std::bad_alloc &)
  {
    // Only where the heap itself runs out (the budget has room): the
    // machine runs the entry, which grows them further or runs out itself.
    return false;
  }
  // The running instruction is the one that ran last, its code held as the
  // frames went.
  vm._current = run.last;
  vm.HoldCurrent();
  // The result as the frames would leave it: the object that holds it
  // already, else a new number (the reusable one when nothing else holds
  // it).
  switch (result.kind)
  {
  case NumberValue::Nothing:
  case NumberValue::For: slot = GameValue(); break;
  case NumberValue::Bool: slot = result.object ? GameValue(result.object) : GameValue(result.truth); break;
  case NumberValue::Code: slot = GameValue(result.object); break;
  case NumberValue::Number:
    if (result.object) slot = GameValue(result.object);
    else if (reusable && reusable->RefCounter() == 1) reusable->SetScalar(result.number);
    else slot = GameValue(new GameDataScalar(result.number));
    break;
  }
  // After the result, which may hold an object that a write lets go.
  run.MakeWrites();
  return true;
}
} // namespace

bool RunNumberCall(GameState &state, VMContext &vm, GameValue &args, const GameDataCode &code)
{
  const CompiledCode *compiled = code.GetCode().Code();
  const NumberForm *form = compiled ? NumberFormOf(*compiled) : nullptr;
  GameDataScalar *number = form ? PlainScalar(args) : nullptr;
  if (!number || !MayRun(vm, *form)) return false;
  // The call's "_this" is its argument.
  const NumberValue arg{NumberValue::Number, false, number->Value(), number};
  return RunForm(state, vm, *form, arg, args, number, nullptr);
}

bool RunNumberLoop(GameState &state, VMContext &vm, GameValue &header, const GameDataCode &body)
{
  const GameData *data = header.GetData();
  if (!data || &typeid(*data) != &typeid(GameDataForClass)) return false;
  const auto &f = *static_cast<const GameDataForClass *>(data);
  // An update makes the other loop ("for [init, condition, update]").
  if (f._updateCode.GetType() == GameCode) return false;
  const CompiledCode *compiled = body.GetCode().Code();
  const NumberForm *form = compiled ? NumberFormOf(*compiled) : nullptr;
  if (!form || form->loopAt < 0 || !MayRun(vm, *form)) return false;
  LoopHeader loop{{}, f._from, f._to, f._step};
  if (!LoopVariableName(f._varName.Data(), loop.name)) return false;
  // The body reads "_this" as the machine holds it (a value of another
  // kind gives up where it is read).
  NumberValue arg;
  const VariableRead read = ReadVariable(state, *ArgumentsName);
  if (read.outcome == VariableRead::Found && read.variable)
  {
    const GameValue &held = read.variable->_value;
    if (GameDataScalar *number = PlainScalar(held)) arg = {NumberValue::Number, false, number->Value(), number};
    else if (GameDataBool *truth = PlainBool(held)) arg = {NumberValue::Bool, truth->GameDataBool::GetBool(), 0.0f, truth};
  }
  return RunForm(state, vm, *form, arg, header, nullptr, &loop);
}

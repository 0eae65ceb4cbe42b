#include "engine/Evaluator/numberRun.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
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
  };
  Kind kind = Nothing;
  bool truth = false;
  float number = 0.0f;
  GameData *object = nullptr;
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
  NumberValue values[NumberFrameValues];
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
      _budget(MemoryBudget::Current()), _spare(_budget ? 0 : LLONG_MAX / 4)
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
  bool Run(const NumberForm &form, const NumberValue &arg, int base, InstructionRef opener, NumberValue &result);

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

  // Begins a call of form's code on top of the calls (its frame pushed).
  bool Begin(const NumberForm &form, const NumberValue &arg, int base, InstructionRef opener)
  {
    if (!Push(form.frames[form.top], base) || (++_top == _room && !MoreCalls())) return false;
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
                    NumberValue &result)
{
  _calls = Calls.data();
  _room = static_cast<int>(Calls.size());
  if (!Begin(form, arg, base, opener)) return false;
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
      case NumberOpKind::This: values[h++] = call.arg; break;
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
      case NumberOpKind::End: goto ended;
      }
    }
  ended:
    {
      // The call has ended: the running instruction as it leaves it.
      const NumberForm &ended = *call.form;
      if (ended.empty) last = call.opener;
      else if (!ended.keepLast) last = ended.last;
      const NumberValue value = values[0];
      if (!Pop(ended.frames[ended.top])) return false;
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
} // namespace

bool RunNumberCall(GameState &state, VMContext &vm, GameValue &args, const GameDataCode &code)
{
  const CompiledCode *compiled = code.GetCode().Code();
  const NumberForm *form = compiled ? NumberFormOf(*compiled) : nullptr;
  GameDataScalar *number = form ? PlainScalar(args) : nullptr;
  if (!number || form->giveUps.load(std::memory_order_relaxed) >= GiveUpsKept || !vm.MayReuseFrames()) return false;
  // A refusal to come must meet the charges the machine makes.
  if (const MemoryBudget *budget = MemoryBudget::Current(); budget && budget->RefusalPending()) return false;
  NumberValue result;
  NumberRun run(state, vm);
  // The call's values begin at the argument's place.
  const NumberValue arg{NumberValue::Number, false, number->Value(), number};
  if (!run.Run(*form, arg, vm.StackSize() - 2, vm._current, result))
  {
    form->giveUps.fetch_add(1, std::memory_order_relaxed);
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
    // machine runs the call, which grows them further or runs out itself.
    return false;
  }
  // The running instruction is the one that ran last, its code held as the
  // call's frame went.
  vm._current = run.last;
  vm.HoldCurrent();
  // The result as the frames would leave it: the object that holds it
  // already, else a new number (the argument's, which the call lets go,
  // when nothing else holds it).
  switch (result.kind)
  {
  case NumberValue::Nothing: args = GameValue(); break;
  case NumberValue::Bool: args = result.object ? GameValue(result.object) : GameValue(result.truth); break;
  case NumberValue::Code: args = GameValue(result.object); break;
  case NumberValue::Number:
    if (result.object) args = GameValue(result.object);
    else if (number->RefCounter() == 1) number->SetScalar(result.number);
    else args = GameValue(new GameDataScalar(result.number));
    break;
  }
  return true;
}

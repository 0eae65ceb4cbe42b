// The control-flow built-ins. The rows that start a construct (if, while,
// for, switch, try, else) only build its value; the rows that finish it push
// a frame on the running machine, which runs it after the row returns.
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/deferredBody.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "essentials/Memory/memoryBudget.h"
#include <new>
#include <typeinfo>

// Nothing changes an if value once it is made, and values are saved and
// compared by what they hold: every one shares one of two objects, made
// before any evaluation (charged to none).
EVAL_INIT_VALUES static const GameValue SharedIf[2] = {GameValue(new GameDataIf(false)),
                                                      GameValue(new GameDataIf(true))};

const RString CallBodyName("Call body");
const Ref<VarName> ArgumentsName = InternName("_this");

namespace
{
// The debug names of the frames, made once.
const RString IfThenBodyName("If-Then body");
const RString IfElseBodyName("If-Else body");

// The items of an array of codes, checked: exactly count items (else DIM),
// each of exactly the type CODE (else TYPE for the first that is not).
bool CheckCodes(GameState &state, const GameArrayType &items, int count)
{
  if (items.Size() != count)
  {
    state.SetError(EvalDim, items.Size(), count);
    return false;
  }
  // A code value passes on its class alone; the type decides for the rest
  // (a nil of type CODE passes, and its frame runs nothing).
  for (const GameValue &item : items)
    if (!CodeArg(item) && !(item.GetType() == GameCode))
    {
      state.TypeError(GameCode, item.GetType());
      return false;
    }
  return true;
}

GameDataForClass *ForArg(const GameValue &value)
{
  return value.GetType() == GameFor ? static_cast<GameDataForClass *>(value.GetData()) : nullptr;
}

GameDataSwitch *SwitchArg(const GameValue &value)
{
  return value.GetType() == GameSwitch ? static_cast<GameDataSwitch *>(value.GetData()) : nullptr;
}

// The switch value that the running switch block keeps in "___switch",
// looked up in the local scopes only; null outside a switch block.
GameDataSwitch *CurrentSwitch(GameState &state, GameValue &held)
{
  GameVarSpace *local = state.GetLocalVariables();
  if (!local || !local->VarGet(*SwitchVariableName, held)) return nullptr;
  return SwitchArg(held);
}

// Sets one bound of a for construct in place; the result is the construct.
GameValue &SetForField(GameValue &result, const GameValue &forValue, float GameDataForClass::*field,
                       const GameValue &x)
{
  if (GameDataForClass *f = ForArg(forValue)) f->*field = x.GetScalar();
  return result = forValue;
}

// The pair of codes that "else" makes lives, in almost every script, only
// until "then" takes it off the value stack. A pair that "then" took while
// nothing else held it is kept, emptied, as the next pair: it costs the
// budget what a new pair would, and holds nothing while it is kept.
class CodePair
{
  static constexpr int Items = 2;
  static inline GameDataArray *_kept = nullptr; // holds one count

  // What a new pair charges: its items' storage, then the array.
  static bool Charge()
  {
    if (!ChargeBlock(0, Items * sizeof(GameValue))) return false;
    if (ChargeBlock(0, sizeof(GameDataArray))) return true;
    ChargeBlock(Items * sizeof(GameValue), 0);
    return false;
  }
  static void Release()
  {
    ChargeBlock(sizeof(GameDataArray), 0);
    ChargeBlock(Items * sizeof(GameValue), 0);
  }

public:
  // What a new pair costs the budget in all.
  static constexpr long long Cost = BlockCost(Items * sizeof(GameValue)) + BlockCost(sizeof(GameDataArray));

  // Makes the pair of first and second in first's place.
  static void Make(GameValue &first, const GameValue &second)
  {
    GameValue pair;
    if (GameDataArray *kept = _kept)
    {
      if (!Charge()) throw std::bad_alloc();
      _kept = nullptr;
      pair = GameValue(kept);
      kept->Release(); // the count that keeping it held
    }
    else
    {
      GameArrayType items;
      items.Realloc(Items);
      pair = GameValue(new GameDataArray(std::move(items)));
    }
    GameArrayType &items = static_cast<GameDataArray *>(pair.GetData())->GameDataArray::GetArray();
    items.Add(std::move(first));
    items.Add(second);
    first = std::move(pair);
  }
  // Called once the pair's codes are taken: keeps the pair when only the
  // value stack holds it (it goes right after) and it is one that Make
  // gives (a plain array of two items in room for two).
  static void Take(const GameValue &pair)
  {
    GameData *data = pair.GetData();
    if (_kept || data->RefCounter() != 1 || &typeid(*data) != &typeid(GameDataArray)) return;
    auto *array = static_cast<GameDataArray *>(data);
    if (array->GameDataArray::IsReadOnly()) return;
    GameArrayType &items = array->GameDataArray::GetArray();
    if (items.MaxSize() != Items) return;
    // The codes go now, as they would with the pair.
    items.Resize(0);
    array->AddRef();
    _kept = array;
    Release();
  }
};

GameValue &Break(GameValue &result, GameState &state, bool breakOut, const GameValue &name)
{
  if (VMContext *vm = state.GetVMContext()) vm->SetBreak(breakOut, GameValue(), name.GetString());
  return result = GameValue();
}
} // namespace

// Starting rows.

namespace
{
const GameValue &IfOf(bool condition) { return SharedIf[condition ? 1 : 0]; }
} // namespace

const BoolKernel FlowIfKernel{IfOf};

GameValue &FlowIf(GameValue &result, GameState &, const GameValue &condition)
{
  return result = IfOf(condition.GetBool());
}

GameValue &FlowWhile(GameValue &result, GameState &, const GameValue &condition)
{
  return result = GameValue(new GameDataWhile(CodeArg(condition)));
}

GameValue &FlowForString(GameValue &result, GameState &, const GameValue &varName)
{
  auto *f = new GameDataForClass;
  f->_varName = varName.GetString();
  return result = GameValue(f);
}

GameValue &FlowForArray(GameValue &result, GameState &state, const GameValue &codes)
{
  const GameArrayType &items = codes.GetArray();
  if (!CheckCodes(state, items, 3)) return result = GameValue();
  auto *f = new GameDataForClass;
  f->_initCode = items[0];
  f->_conditionCode = items[1];
  f->_updateCode = items[2];
  return result = GameValue(f);
}

GameValue &FlowFrom(GameValue &result, GameState &, const GameValue &forValue, const GameValue &from)
{
  return SetForField(result, forValue, &GameDataForClass::_from, from);
}

GameValue &FlowTo(GameValue &result, GameState &, const GameValue &forValue, const GameValue &to)
{
  return SetForField(result, forValue, &GameDataForClass::_to, to);
}

GameValue &FlowStep(GameValue &result, GameState &, const GameValue &forValue, const GameValue &step)
{
  return SetForField(result, forValue, &GameDataForClass::_step, step);
}

GameValue &FlowSwitch(GameValue &result, GameState &, const GameValue &value)
{
  return result = GameValue(new GameDataSwitch(value));
}

GameValue &FlowTry(GameValue &result, GameState &, const GameValue &code)
{
  return result = GameValue(new GameDataException(code));
}

namespace
{
// The callback form of a row's work on its operands in place: the result
// starts as the left operand.
template <void (*Run)(GameState &, GameValue &, const GameValue &)>
GameValue &RunAsCallback(GameValue &result, GameState &state, const GameValue &left, const GameValue &right)
{
  result = left;
  Run(state, result, right);
  return result;
}

void ElseInPlace(GameState &, GameValue &ifCode, const GameValue &elseCode) { CodePair::Make(ifCode, elseCode); }
} // namespace

const InPlaceKernel FlowElseKernel{ElseInPlace};

GameValue &FlowElse(GameValue &result, GameState &state, const GameValue &ifCode, const GameValue &elseCode)
{
  return RunAsCallback<ElseInPlace>(result, state, ifCode, elseCode);
}

// Finishing rows: each pushes at most one frame and answers the empty value,
// whose place the frame's result takes.

namespace
{
// Pushes the body that "then" on an if value of that condition and a pair
// runs: thenCode's when the condition holds, else elseCode's.
void PushChosenBody(GameState &state, int operands, bool condition, GameDataCode *thenCode, GameDataCode *elseCode)
{
  if (condition) PushFlowFrame<CallStackItemData>(state, operands, IfThenBodyName, thenCode);
  else PushFlowFrame<CallStackItemData>(state, operands, IfElseBodyName, elseCode);
}

void ThenCodeInPlace(GameState &state, GameValue &ifValue, const GameValue &code)
{
  if (ifValue.GetBool()) PushFlowFrame<CallStackItemData>(state, OperatorOperands, IfThenBodyName, CodeArg(code));
  ifValue = GameValue();
}

void ThenArrayInPlace(GameState &state, GameValue &ifValue, const GameValue &codes)
{
  const GameArrayType &items = codes.GetArray();
  if (CheckCodes(state, items, 2))
  {
    PushChosenBody(state, OperatorOperands, ifValue.GetBool(), CodeArg(items[0]), CodeArg(items[1]));
    CodePair::Take(codes);
  }
  ifValue = GameValue();
}
} // namespace

namespace
{
// Begins the body that the condition chooses: pushes its frame, or with
// deferred notes it there, its frame charged as its push would charge it.
[[gnu::always_inline]] inline void BeginChosenBody(GameState &state, int operands, bool condition,
                                                   GameDataCode *thenCode, GameDataCode *elseCode,
                                                   DeferredBody *deferred)
{
  if (!deferred) return PushChosenBody(state, operands, condition, thenCode, elseCode);
  CallStackItemData::ChargeKept();
  deferred->code = condition ? thenCode : elseCode;
  deferred->name = condition ? &IfThenBodyName : &IfElseBodyName;
  deferred->base = state.GetVMContext()->StackSize() - operands;
}

// FlowThenInPlace, with the chosen body begun by BeginChosenBody (made
// twice, with and without deferred, so that the push road tests nothing
// more).
template <bool Defers>
bool ThenInPlace(GameState &state, GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                 GameDataCode *elseCode, DeferredBody *deferred)
{
  if (!elseCode)
  {
    if (condition) BeginChosenBody(state, operands, true, &thenCode, nullptr, Defers ? deferred : nullptr);
    ifSlot = GameValue();
    return true;
  }
  // The budget sees what it would with the pair: the pair's charge held
  // while the frame is pushed and given back after, as "then" gives it back
  // (also when the push runs out of memory). Its blocks' charges one after
  // the other pass exactly when their sum does, so the sum is charged.
  MemoryBudget *budget = MemoryBudget::Current();
  if (budget && (budget->RefusalPending() || !budget->Charge(CodePair::Cost))) return false;
  struct PairCharge
  {
    MemoryBudget *budget;
    ~PairCharge()
    {
      if (budget) budget->Release(CodePair::Cost);
    }
  } charge{budget};
  BeginChosenBody(state, operands, condition, &thenCode, elseCode, Defers ? deferred : nullptr);
  ifSlot = GameValue();
  return true;
}
} // namespace

bool FlowThenInPlace(GameState &state, GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                     GameDataCode *elseCode)
{
  return ThenInPlace<false>(state, ifSlot, operands, condition, thenCode, elseCode, nullptr);
}

bool FlowThenInPlace(GameState &state, GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                     GameDataCode *elseCode, DeferredBody &deferred)
{
  return ThenInPlace<true>(state, ifSlot, operands, condition, thenCode, elseCode, &deferred);
}

const InPlaceKernel FlowThenCodeKernel{ThenCodeInPlace};
const InPlaceKernel FlowThenArrayKernel{ThenArrayInPlace};

GameValue &FlowThenCode(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &code)
{
  return RunAsCallback<ThenCodeInPlace>(result, state, ifValue, code);
}

GameValue &FlowThenArray(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &codes)
{
  return RunAsCallback<ThenArrayInPlace>(result, state, ifValue, codes);
}

GameValue &FlowWhileDo(GameValue &result, GameState &state, const GameValue &whileValue, const GameValue &code)
{
  auto *w = whileValue.GetType() == GameWhile ? static_cast<GameDataWhile *>(whileValue.GetData()) : nullptr;
  if (w)
    PushFlowFrame<CallStackItemRepeat>(state, OperatorOperands, w->GetCondition(), CodeArg(code),
                                       state.GetMaxLoopIterations());
  return result = GameValue();
}

GameValue &FlowForDo(GameValue &result, GameState &state, const GameValue &forValue, const GameValue &code)
{
  GameDataForClass *f = ForArg(forValue);
  if (!f) return result = GameValue();
  // Only for [init, condition, update] gives an update; an empty one, or
  // a nil of type CODE, still makes the C form (an empty update is a plain
  // loop, not a variable counted up).
  if (f->_updateCode.GetType() == GameCode)
    PushFlowFrame<CallStackItemForC>(state, OperatorOperands, CodeArg(f->_initCode), CodeArg(f->_conditionCode),
                                     CodeArg(f->_updateCode), CodeArg(code));
  else
  {
    // The bound lies half a step beyond the end, so that the loop's strict
    // comparison includes the end value when whole steps reach it.
    float limit = static_cast<float>(static_cast<double>(f->_to) + static_cast<double>(f->_step) * 0.5);
    PushFlowFrame<CallStackItemForBASIC>(state, OperatorOperands, f->_varName, f->_from, limit, f->_step,
                                         CodeArg(code));
  }
  return result = GameValue();
}

GameValue &FlowSwitchDo(GameValue &result, GameState &state, const GameValue &switchValue, const GameValue &code)
{
  PushFlowFrame<CallStackItemSwitch>(state, OperatorOperands, switchValue, CodeArg(code));
  return result = GameValue();
}

GameValue &FlowCatch(GameValue &result, GameState &state, const GameValue &tryValue, const GameValue &code)
{
  auto *e = tryValue.GetType() == GameException ? static_cast<GameDataException *>(tryValue.GetData()) : nullptr;
  if (e) PushFlowFrame<CallStackItemTry>(state, OperatorOperands, CodeArg(e->_tryCode), CodeArg(code));
  return result = GameValue();
}

namespace
{
void CallInPlace(GameState &state, GameValue &code)
{
  PushFlowFrame<CallStackItemData>(state, FunctionOperands, CallBodyName, CodeArg(code));
  code = GameValue();
}

void CallWithArgsInPlace(GameState &state, GameValue &args, const GameValue &code)
{
  if (VMContext *vm = state.GetVMContext()) FlowCallOn(state, *vm, args, CodeArg(code));
  args = GameValue();
}
} // namespace

const InPlaceArgKernel FlowCallKernel{CallInPlace};
const InPlaceKernel FlowCallWithArgsKernel{CallWithArgsInPlace};

GameValue &FlowCall(GameValue &result, GameState &state, const GameValue &code)
{
  result = code;
  CallInPlace(state, result);
  return result;
}

GameValue &FlowCallWithArgs(GameValue &result, GameState &state, const GameValue &args, const GameValue &code)
{
  return RunAsCallback<CallWithArgsInPlace>(result, state, args, code);
}

GameValue &FlowExitWith(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &code)
{
  if (ifValue.GetBool()) PushFlowFrame<CallStackItemExitWith>(state, OperatorOperands, CodeArg(code));
  return result = GameValue();
}

GameValue &FlowWaitUntil(GameValue &result, GameState &state, const GameValue &code)
{
  PushFlowFrame<CallStackItemWaitUntil>(state, FunctionOperands, CodeArg(code));
  return result = GameValue();
}

GameValue &FlowCount(GameValue &result, GameState &state, const GameValue &condition, const GameValue &array)
{
  PushFlowFrame<CallStackItemArrayCount>(state, OperatorOperands, CodeArg(condition), array);
  return result = GameValue();
}

GameValue &FlowForEach(GameValue &result, GameState &state, const GameValue &code, const GameValue &array)
{
  PushFlowFrame<CallStackItemArrayForEach>(state, OperatorOperands, CodeArg(code), array);
  return result = GameValue();
}

// Switch rows.

GameValue &FlowCase(GameValue &result, GameState &state, const GameValue &value)
{
  GameValue held;
  GameDataSwitch *s = CurrentSwitch(state, held);
  if (!s) return result = GameValue(); // outside a switch block
  if (s->_state == GameDataSwitch::NoMatch && s->_switchValue.IsEqualTo(value)) s->_state = GameDataSwitch::Matched;
  return result = held;
}

GameValue &FlowColon(GameValue &result, GameState &state, const GameValue &switchValue, const GameValue &code)
{
  GameDataSwitch *s = SwitchArg(switchValue);
  if (s && s->_state == GameDataSwitch::Matched)
  {
    s->_state = GameDataSwitch::CodeTaken;
    s->_matchedCode = code;
    // Leaves the switch block.
    if (VMContext *vm = state.GetVMContext()) vm->SetBreak(true, GameValue(), RString());
  }
  return result = GameValue();
}

GameValue &FlowDefault(GameValue &result, GameState &state, const GameValue &code)
{
  GameValue held;
  GameDataSwitch *s = CurrentSwitch(state, held);
  if (!s) return result = GameValue(); // outside a switch block
  s->_defaultCode = code;
  return result = code;
}

// Breaks, scopes and exceptions.

GameValue &FlowScopeName(GameValue &result, GameState &state, const GameValue &name)
{
  VMContext *vm = state.GetVMContext();
  if (vm && !vm->SetScopeName(name.GetString())) state.SetError(EvalScopeNameDefinedTwice);
  return result = GameValue();
}

GameValue &FlowBreakTo(GameValue &result, GameState &state, const GameValue &name)
{
  return Break(result, state, false, name);
}

GameValue &FlowBreakOut(GameValue &result, GameState &state, const GameValue &name)
{
  return Break(result, state, true, name);
}

GameValue &FlowThrow(GameValue &result, GameState &state, const GameValue &value)
{
  if (VMContext *vm = state.GetVMContext()) vm->Throw(value);
  return result = GameValue();
}

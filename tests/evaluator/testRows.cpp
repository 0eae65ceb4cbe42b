/*
 * Implements a small set of script operators, functions and constants and registers them with a
 * GameState. Arithmetic and logic callbacks compute their result at once, while control callbacks
 * such as Then push a frame for the code they were given and return an empty value. If, Try,
 * Switch and With just wrap their operand in a helper value, which becomes the left operand of a
 * later operator. Case, Default and Colon work on one shared switch object. The callbacks do not
 * test their operands' types, so the registered types must match what they cast to.
 */
#include "tests/evaluator/testRows.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include <chrono>
#include <cmath>
#include <thread>

// Counts calls of both the number and the string row. Nothing here resets it, so a test has to set
// it or compare with an earlier count.
int TestPlusCalls = 0;

namespace
{
VMContext &Machine(GameState &state) { return *state.GetVMContext(); }
// No type check: v must hold code, which the operand types given at registration ask for.
GameDataCode *Code(const GameValue &v) { return static_cast<GameDataCode *>(v.GetData()); }

GameValue &Plus(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  ++TestPlusCalls;
  return r = a.GetScalar() + b.GetScalar();
}
GameValue &PlusString(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  ++TestPlusCalls;
  return r = a.GetString() + b.GetString();
}
GameValue &Minus(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = a.GetScalar() - b.GetScalar();
}
GameValue &Times(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = a.GetScalar() * b.GetScalar();
}
// Division by zero sets the script error and gives 0 instead of an infinity.
GameValue &Divide(GameValue &r, GameState &state, const GameValue &a, const GameValue &b)
{
  if (b.GetScalar() == 0.0f)
  {
    state.SetError(EvalDivZero);
    return r = 0.0f;
  }
  return r = a.GetScalar() / b.GetScalar();
}
GameValue &Power(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = static_cast<float>(pow(a.GetScalar(), b.GetScalar()));
}
GameValue &Equal(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetScalar() == b.GetScalar());
}
// Both operands arrive as finished values, so the script's right side has been evaluated even when
// the left one is false. The same holds for Or.
GameValue &And(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetBool() && b.GetBool());
}
GameValue &Or(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetBool() || b.GetBool());
}
GameValue &Negate(GameValue &r, GameState &, const GameValue &a) { return r = -a.GetScalar(); }
// Takes degrees: 90 becomes pi / 2 and gives 1.
GameValue &Sin(GameValue &r, GameState &, const GameValue &a)
{
  return r = static_cast<float>(sin(a.GetScalar() * M_PI / 180.0));
}
// Evaluates the text within this callback, on the state's global variables, where the control rows
// below push a frame.
GameValue &Eval(GameValue &r, GameState &state, const GameValue &a)
{
  return r = state.EvaluateMultiple(a.GetString(), DefaultEvalOptions, state.GetGlobalVariables());
}

// Control rows: they push frames as the built-ins do, with the stack base at
// the first operand.
GameValue &If(GameValue &r, GameState &, const GameValue &a) { return r = GameValue(new GameDataIf(a.GetBool())); }
// Both operands are still on the stack. With five values on it, the if value is at 3 and the code
// at 4, so the frame's base is 5 - 2 = 3. If the condition is false, no frame is pushed and the
// empty result stands.
GameValue &Then(GameValue &r, GameState &state, const GameValue &i, const GameValue &c)
{
  VMContext &vm = Machine(state);
  if (i.GetBool())
    vm.PushFrame(state,
                 new CallStackItemData(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state), "If-Then body", Code(c)));
  return r = GameValue();
}
// There is one operand, hence a base one below the stack size instead of two.
GameValue &CallUnary(GameValue &r, GameState &state, const GameValue &c)
{
  VMContext &vm = Machine(state);
  vm.PushFrame(state, new CallStackItemData(FrameOrigin::OnTopOf(vm, vm.StackSize() - 1, state), "Call body",
                                            Code(c)));
  return r = GameValue();
}
// Runs nothing yet: the code is kept in the helper value until Catch supplies the handler.
GameValue &Try(GameValue &r, GameState &, const GameValue &c) { return r = GameValue(new GameDataException(c)); }
// One frame gets both the guarded code and the handler. _tryCode must hold code, which the operand
// type registered for "try" asks for.
GameValue &Catch(GameValue &r, GameState &state, const GameValue &e, const GameValue &c)
{
  VMContext &vm = Machine(state);
  auto *exception = static_cast<GameDataException *>(e.GetData());
  vm.PushFrame(state, new CallStackItemTry(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state),
                                           Code(exception->_tryCode), Code(c)));
  return r = GameValue();
}
GameValue &Throw(GameValue &r, GameState &state, const GameValue &v)
{
  VMContext &vm = Machine(state);
  vm.Throw(v);
  return r = GameValue();
}
// Takes the value from "if" as Then does, and a false condition likewise pushes nothing; the kind
// of frame is what differs.
GameValue &ExitWith(GameValue &r, GameState &state, const GameValue &i, const GameValue &c)
{
  VMContext &vm = Machine(state);
  if (i.GetBool())
    vm.PushFrame(state, new CallStackItemExitWith(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state), Code(c)));
  return r = GameValue();
}
GameValue &WaitUntil(GameValue &r, GameState &state, const GameValue &c)
{
  VMContext &vm = Machine(state);
  vm.PushFrame(state, new CallStackItemWaitUntil(FrameOrigin::OnTopOf(vm, vm.StackSize() - 1, state), Code(c)));
  return r = GameValue();
}
GameValue &Switch(GameValue &r, GameState &, const GameValue &v) { return r = GameValue(new GameDataSwitch(v)); }
// Finds the switch object that Case and Default work on, or gives null where ___switch holds
// something else. held belongs to the caller, so that a value still refers to the object while the
// returned raw pointer is in use.
GameDataSwitch *CurrentSwitch(GameState &state, GameValue &held)
{
  held = state.VarGet("___switch", nullptr, true);
  return held.GetType() == GameSwitch ? static_cast<GameDataSwitch *>(held.GetData()) : nullptr;
}
GameValue &Case(GameValue &r, GameState &state, const GameValue &v)
{
  GameValue held;
  GameDataSwitch *s = CurrentSwitch(state, held);
  if (!s) return r = GameValue();
  // Compares only while nothing has matched, so the first match wins: for a switch on 3, case 1
  // leaves NoMatch and case 3 sets Matched. A case without ":" leaves that state in place. In case
  // 3; case 4: {x} the second case is therefore not compared, and its ":" takes {x}.
  if (s->_state == GameDataSwitch::NoMatch && s->_switchValue.IsEqualTo(v)) s->_state = GameDataSwitch::Matched;
  // Returning the switch gives ":" its left operand.
  return r = held;
}
GameValue &Default(GameValue &r, GameState &state, const GameValue &c)
{
  GameValue held;
  // Stores the code without running it; a second default replaces the first.
  if (GameDataSwitch *s = CurrentSwitch(state, held)) s->_defaultCode = c;
  return r = c;
}
GameValue &Colon(GameValue &r, GameState &state, const GameValue &sv, const GameValue &c)
{
  auto *s = static_cast<GameDataSwitch *>(sv.GetData());
  // Matched lasts from the matching case to the first ":" after it. Moving on to CodeTaken keeps
  // the ":" of a later case from replacing the stored code.
  if (s->_state == GameDataSwitch::Matched)
  {
    s->_state = GameDataSwitch::CodeTaken;
    s->_matchedCode = c;
    // The break carries an empty scope name here, where BreakOut passes the name it was given.
    Machine(state).SetBreak(true, GameValue(), RString());
  }
  return r = GameValue();
}
GameValue &SwitchDo(GameValue &r, GameState &state, const GameValue &s, const GameValue &c)
{
  VMContext &vm = Machine(state);
  // The frame gets the switch value as well as the code. The callbacks here read ___switch but do
  // not set it.
  vm.PushFrame(state, new CallStackItemSwitch(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state), s, Code(c)));
  return r = GameValue();
}
GameValue &With(GameValue &r, GameState &, const GameValue &ns)
{
  return r = GameValue(new GameDataWith(GetNamespaceArg(ns)));
}
GameValue &WithDo(GameValue &r, GameState &state, const GameValue &w, const GameValue &c)
{
  VMContext &vm = Machine(state);
  auto *with = static_cast<GameDataWith *>(w.GetData());
  vm.PushFrame(state, new CallStackItemWith(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state), "With body",
                                            Code(c), with->GetNamespace()));
  return r = GameValue();
}
GameValue &ScopeName(GameValue &r, GameState &state, const GameValue &name)
{
  // A refused name is reported as a script error, for a scope that is named twice.
  if (!Machine(state).SetScopeName(name.GetString())) state.SetError(EvalScopeNameDefinedTwice);
  return r = GameValue();
}
// Differs from BreakOut just in the first argument, false here and true there.
GameValue &BreakTo(GameValue &r, GameState &state, const GameValue &name)
{
  Machine(state).SetBreak(false, GameValue(), name.GetString());
  return r = GameValue();
}
GameValue &BreakOut(GameValue &r, GameState &state, const GameValue &name)
{
  Machine(state).SetBreak(true, GameValue(), name.GetString());
  return r = GameValue();
}

// Blocks the calling thread. The fraction is cut off, so 2.9 waits for 2 ms.
GameValue &SleepMs(GameValue &r, GameState &, const GameValue &ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(ms.GetScalar())));
  return r = GameValue();
}

GameValue &True(GameValue &r, GameState &) { return r = GameValue(true); }
GameValue &False(GameValue &r, GameState &) { return r = GameValue(false); }
GameValue &Pi(GameValue &r, GameState &) { return r = 3.14159265f; }
// Gives the nil value, not the empty GameValue that the control rows return.
GameValue &Nil(GameValue &r, GameState &) { return r = NilValue; }
} // namespace

void RegisterTestRowsThatNest(GameState &state)
{
  state.NewFunction(GameFunction(GameAny, "eval", Eval, GameString));
  state.NewFunction(GameFunction(GameNothing, "sleepMs", SleepMs, GameScalar));
}

void RegisterTestRows(GameState &state)
{
  const GameType scalar = GameScalar, boolean = GameBool, code = GameCode;
  // The third argument ranks the operator, and a higher rank binds tighter: 1 + 2 * 3 takes "*" at
  // 7 before "+" at 6. The control operators at 4 sit between arithmetic and comparison.
  state.NewOperator(GameOperator(scalar, "^", 9, Power, scalar, scalar));
  state.NewOperator(GameOperator(scalar, "*", 7, Times, scalar, scalar));
  state.NewOperator(GameOperator(scalar, "/", 7, Divide, scalar, scalar));
  state.NewOperator(GameOperator(scalar, "+", 6, Plus, scalar, scalar));
  state.NewOperator(GameOperator(scalar, "-", 6, Minus, scalar, scalar));
  state.NewOperator(GameOperator(boolean, "==", 3, Equal, scalar, scalar));
  // A second "+" row of the same rank, told from the numeric one by its operand types. There is no
  // row for a number with a string.
  state.NewOperator(GameOperator(GameString, "+", 6, PlusString, GameString, GameString));
  state.NewOperator(GameOperator(boolean, "&&", 2, And, boolean, boolean));
  state.NewOperator(GameOperator(boolean, "||", 1, Or, boolean, boolean));
  state.NewOperator(GameOperator(GameAny, "then", 4, Then, GameIf, code));
  state.NewOperator(GameOperator(GameAny, "exitWith", 4, ExitWith, GameIf, code));
  state.NewOperator(GameOperator(GameNothing, ":", 4, Colon, GameSwitch, code));
  // Two "do" rows follow, told apart by the left operand, a switch or a with value.
  state.NewOperator(GameOperator(GameAny, "do", 4, SwitchDo, GameSwitch, code));
  state.NewOperator(GameOperator(GameNothing, "do", 4, WithDo, GameWith, code));
  state.NewOperator(GameOperator(GameAny, "catch", 4, Catch, GameException, code));

  state.NewFunction(GameFunction(scalar, "sin", Sin, scalar));
  // The unary minus is a function row, apart from the binary "-" operator above.
  state.NewFunction(GameFunction(scalar, "-", Negate, scalar));
  state.NewFunction(GameFunction(GameIf, "if", If, boolean));
  state.NewFunction(GameFunction(GameAny, "call", CallUnary, code));
  state.NewFunction(GameFunction(GameException, "try", Try, code));
  state.NewFunction(GameFunction(GameNothing, "throw", Throw, GameAny));
  state.NewFunction(GameFunction(GameNothing, "waitUntil", WaitUntil, code));
  state.NewFunction(GameFunction(GameSwitch, "switch", Switch, GameAny));
  // The result type is the switch, so that ":" accepts it on its left.
  state.NewFunction(GameFunction(GameSwitch, "case", Case, GameAny));
  state.NewFunction(GameFunction(GameNothing, "default", Default, code));
  state.NewFunction(GameFunction(GameWith, "with", With, GameNamespace));
  state.NewFunction(GameFunction(GameNothing, "scopeName", ScopeName, GameString));
  state.NewFunction(GameFunction(GameNothing, "breakTo", BreakTo, GameString));
  state.NewFunction(GameFunction(GameNothing, "breakOut", BreakOut, GameString));

  state.NewNularOperator(GameNular(GameVoid, "nil", Nil));
  state.NewNularOperator(GameNular(boolean, "true", True));
  state.NewNularOperator(GameNular(boolean, "false", False));
  state.NewNularOperator(GameNular(scalar, "pi", Pi));
}

// Stand-ins for the control-flow and introspection callbacks until their
// real bodies exist: each records FOREIGN naming the built-in and answers
// the empty value, so a script that uses one fails cleanly.
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/gameState.h"

namespace
{
// Returns a reference to the caller's own result, so each callback below can hand it straight on
// in one return statement. The name is the word a script writes, not the C++ function's: FlowCount
// passes "count", and the error text becomes "Not available: count".
GameValue &NotAvailable(GameValue &result, GameState &state, const char *name)
{
  // The joined string is a temporary that lives until the end of this statement, so its Data()
  // pointer holds for the whole SetError call. Stored in a variable first, that pointer would
  // dangle before the call.
  state.SetError(EvalForeign, (RString("Not available: ") + RString(name)).Data());
  // Overwrites whatever the caller's result held, so no earlier value passes for an answer beside
  // the error.
  return result = GameValue();
}
} // namespace

// The operands are unnamed because none is read: the outcome is the same for any array or code,
// and no frame is pushed. These definitions have the same signatures as those in
// coreFlowControl.cpp, so a program can link only one definition of each.
GameValue &FlowCount(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "count");
}

GameValue &FlowForEach(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "forEach");
}

// Both forms of "then", with a code or with an array of codes on the right, report the same word,
// so the error text does not tell which one ran.
GameValue &FlowThenCode(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "then");
}

GameValue &FlowThenArray(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "then");
}

GameValue &FlowElse(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "else");
}

// "do" is the word of four callbacks here: after while, for, switch and with values. The message
// alone does not tell them apart.
GameValue &FlowWhileDo(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "do");
}

GameValue &FlowExitWith(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "exitWith");
}

GameValue &FlowCallWithArgs(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "call");
}

// Unlike the row that sets a bound, this does not pass the for value on: a following "to" or
// "step" gets the empty value as its left operand.
GameValue &FlowFrom(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "from");
}

GameValue &FlowTo(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "to");
}

GameValue &FlowStep(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "step");
}

GameValue &FlowForDo(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "do");
}

GameValue &FlowColon(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, ":");
}

GameValue &FlowSwitchDo(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "do");
}

GameValue &FlowCatch(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "catch");
}

GameValue &IntroWithDo(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "do");
}

GameValue &IntroSetVariable(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "setVariable");
}

GameValue &IntroGetVariable(GameValue &result, GameState &state, const GameValue &, const GameValue &)
{
  return NotAvailable(result, state, "getVariable");
}

GameValue &FlowCall(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "call");
}

// The condition is not tested, so true and false give the same error and no if value is made.
GameValue &FlowIf(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "if");
}

GameValue &FlowWhile(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "while");
}

GameValue &FlowForString(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "for");
}

GameValue &FlowForArray(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "for");
}

GameValue &FlowSwitch(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "switch");
}

// Records the error without looking for a running switch, so the outcome is the same inside and
// outside a switch block.
GameValue &FlowCase(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "case");
}

GameValue &FlowDefault(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "default");
}

GameValue &FlowScopeName(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "scopeName");
}

// No break is set on the machine; the recorded error is the only effect.
GameValue &FlowBreakTo(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "breakTo");
}

GameValue &FlowBreakOut(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "breakOut");
}

GameValue &FlowTry(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "try");
}

// The thrown value is dropped and the machine's Throw is not called, so what the script meets is
// an evaluation error, not its own exception.
GameValue &FlowThrow(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "throw");
}

GameValue &FlowWaitUntil(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "waitUntil");
}

GameValue &IntroComment(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "comment");
}

GameValue &IntroPrivate(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "private");
}

GameValue &IntroWith(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "with");
}

// A condition that holds records the error too, since it is not read.
GameValue &IntroAssert(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "assert");
}

GameValue &IntroEcho(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "echo");
}

// The answer is the empty value, not a bool, whatever the argument holds.
GameValue &IntroIsNil(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "isNil");
}

GameValue &IntroCompile(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "compile");
}

GameValue &IntroScriptName(GameValue &result, GameState &state, const GameValue &)
{
  return NotAvailable(result, state, "scriptName");
}

// The one callback here without an operand; it still needs the engine, which takes the error.
GameValue &IntroHalt(GameValue &result, GameState &state)
{
  return NotAvailable(result, state, "halt");
}

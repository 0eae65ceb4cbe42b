#pragma once
#include "engine/Evaluator/gameFunctions.h"

class GameDataCode;
struct DeferredBody;

// Callbacks of the control-flow rows (conditions, loops, calls, switches,
// exceptions, breaks) and of the namespace, variable and script-helper rows
// of the core tables. The tables refer to these by name; their bodies live
// in files of their own.

// Operators: result, engine, left operand, right operand.
GameValue &FlowCount(GameValue &result, GameState &state, const GameValue &condition, const GameValue &array);
GameValue &FlowForEach(GameValue &result, GameState &state, const GameValue &code, const GameValue &array);
GameValue &FlowThenCode(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &code);
GameValue &FlowThenArray(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &codes);
GameValue &FlowElse(GameValue &result, GameState &state, const GameValue &ifCode, const GameValue &elseCode);
GameValue &FlowWhileDo(GameValue &result, GameState &state, const GameValue &whileValue, const GameValue &code);
GameValue &FlowExitWith(GameValue &result, GameState &state, const GameValue &ifValue, const GameValue &code);
GameValue &FlowCallWithArgs(GameValue &result, GameState &state, const GameValue &args, const GameValue &code);
GameValue &FlowFrom(GameValue &result, GameState &state, const GameValue &forValue, const GameValue &from);
GameValue &FlowTo(GameValue &result, GameState &state, const GameValue &forValue, const GameValue &to);
GameValue &FlowStep(GameValue &result, GameState &state, const GameValue &forValue, const GameValue &step);
GameValue &FlowForDo(GameValue &result, GameState &state, const GameValue &forValue, const GameValue &code);
GameValue &FlowColon(GameValue &result, GameState &state, const GameValue &switchValue, const GameValue &code);
GameValue &FlowSwitchDo(GameValue &result, GameState &state, const GameValue &switchValue, const GameValue &code);
GameValue &FlowCatch(GameValue &result, GameState &state, const GameValue &tryValue, const GameValue &code);
GameValue &IntroWithDo(GameValue &result, GameState &state, const GameValue &withValue, const GameValue &code);
GameValue &IntroSetVariable(GameValue &result, GameState &state, const GameValue &ns, const GameValue &nameValue);
GameValue &IntroGetVariable(GameValue &result, GameState &state, const GameValue &ns, const GameValue &name);

// The work of the finishing rows that push a code frame, and of "else", on
// their operands in place.
extern const InPlaceKernel FlowThenCodeKernel;
extern const InPlaceKernel FlowThenArrayKernel;
extern const InPlaceKernel FlowElseKernel;
extern const InPlaceKernel FlowCallWithArgsKernel;
extern const InPlaceArgKernel FlowCallKernel;
// What "then" does on an if value of that condition and thenCode, or the
// pair of thenCode and elseCode that "else" makes, without the pair made:
// pushes the frame of the code that the condition chooses as "then" would,
// with its stack base at the if value's place ifSlot, the operands-th value
// from the top of the value stack, and empties ifSlot. False, having done
// nothing, where the budget would refuse the pair or a refusal is pending:
// the rows run then.
bool FlowThenInPlace(GameState &state, GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                     GameDataCode *elseCode);
// The same, the chosen body's frame only charged and the body noted in
// deferred (DeferredBody), for the caller to run.
bool FlowThenInPlace(GameState &state, GameValue &ifSlot, int operands, bool condition, GameDataCode &thenCode,
                     GameDataCode *elseCode, DeferredBody &deferred);

// Functions: result, engine, argument.
GameValue &FlowCall(GameValue &result, GameState &state, const GameValue &code);
GameValue &FlowIf(GameValue &result, GameState &state, const GameValue &condition);
// FlowIf's work on a plain bool.
extern const BoolKernel FlowIfKernel;
GameValue &FlowWhile(GameValue &result, GameState &state, const GameValue &condition);
GameValue &FlowForString(GameValue &result, GameState &state, const GameValue &varName);
GameValue &FlowForArray(GameValue &result, GameState &state, const GameValue &codes);
GameValue &FlowSwitch(GameValue &result, GameState &state, const GameValue &value);
GameValue &FlowCase(GameValue &result, GameState &state, const GameValue &value);
GameValue &FlowDefault(GameValue &result, GameState &state, const GameValue &code);
GameValue &FlowScopeName(GameValue &result, GameState &state, const GameValue &name);
GameValue &FlowBreakTo(GameValue &result, GameState &state, const GameValue &name);
GameValue &FlowBreakOut(GameValue &result, GameState &state, const GameValue &name);
GameValue &FlowTry(GameValue &result, GameState &state, const GameValue &code);
GameValue &FlowThrow(GameValue &result, GameState &state, const GameValue &value);
GameValue &FlowWaitUntil(GameValue &result, GameState &state, const GameValue &code);
GameValue &IntroComment(GameValue &result, GameState &state, const GameValue &text);
GameValue &IntroPrivate(GameValue &result, GameState &state, const GameValue &names);
GameValue &IntroWith(GameValue &result, GameState &state, const GameValue &ns);
GameValue &IntroAssert(GameValue &result, GameState &state, const GameValue &condition);
GameValue &IntroEcho(GameValue &result, GameState &state, const GameValue &text);
GameValue &IntroIsNil(GameValue &result, GameState &state, const GameValue &variable);
GameValue &IntroCompile(GameValue &result, GameState &state, const GameValue &text);
GameValue &IntroScriptName(GameValue &result, GameState &state, const GameValue &name);

// Nulars: result, engine.
GameValue &IntroHalt(GameValue &result, GameState &state);

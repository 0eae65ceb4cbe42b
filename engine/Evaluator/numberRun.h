#pragma once
// The number engine: a call of code that has a number form (numberForm.h)
// run to its end apart from the machine, on values that are plain numbers
// and bools, with a frame a record on the processor's stack. The machine is
// untouched unless the run succeeds; then the call's result takes the place
// that the call's frame would have left it in, and the machine is as the
// call's frames would have left it. Anything unusual (another value, a
// name not found, an error a kernel would record, a limit or the memory
// budget that the machine's frames might meet, a container of the machine
// that they would grow) gives up, and the machine runs the call itself
// from its start.
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/numberForm.h"

class GameState;
class GameValue;
class VMContext;

// False at once for a code found to have no number form (most calls of
// code that is not on plain numbers), true where RunNumberCall may run it.
inline bool MayRunNumberCall(const GameDataCode &code)
{
  const CompiledCode *compiled = code.GetCode().Code();
  const NumberForm *kept = compiled ? compiled->KeptNumberForm() : nullptr;
  return !kept || kept->plain;
}

// Runs "args call code" in a run that nothing watches and no interrupt can
// suspend, args and the code the two operands on top of vm's value stack:
// true when it ran, the result in args; false, having changed nothing.
bool RunNumberCall(GameState &state, VMContext &vm, GameValue &args, const GameDataCode &code);

// Runs the counted loop "header do body" in such a run, header and the body the
// two operands on top of vm's value stack, where the body's code has a
// form: true when it ran, the loop's value in header; false, having changed
// nothing.
bool RunNumberLoop(GameState &state, VMContext &vm, GameValue &header, const GameDataCode &body);

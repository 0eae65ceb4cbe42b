#pragma once
// A then or else body that runs without a frame on the call stack for as
// long as nothing could tell it from one that has its frame: the frame is
// charged when "then" chooses the body, as pushing it would charge it, and
// made and pushed only at the first instruction that might see it or the
// scope, context or call stack around it.
#include "engine/Evaluator/gameDataCode.h"

class GameState;
class RString;
class VMContext;

// The body that "then" chose, its frame charged and not pushed.
struct DeferredBody
{
  GameDataCode *code = nullptr; // null: no body deferred
  const RString *name = nullptr; // the frame's debug name
  int base = 0;                  // the frame's stack base: the if value's place
};

// Whether the code, as a body, may run before its frame is pushed: no
// instruction of it takes its frame whatever its operands. Kept as the
// code's BodyRoad.
bool FindBodyRoad(const GameDataCode &body);
// Whether the frame of a body may be deferred now: no debugger or breakpoint
// sees frames, a frame pushed now would be within the depth limit and need
// no more room in the call stack or the context stack, Make would take a
// kept frame, and the running context is clean (an error that the body
// records is moved to its frame's context if it gets one).
bool MayDeferFrame(const GameState &state, const VMContext &vm);

// Whether chosen, the body that a "then" about to run chooses (null: none),
// may be deferred. Only for a run that nothing watches and that no
// interrupt can suspend. Inline: a body that takes its frame at once costs
// one test.
inline bool MayDeferBody(const GameState &state, const VMContext &vm, const GameDataCode *chosen)
{
  if (!chosen) return false;
  const signed char road = chosen->BodyRoad();
  return road >= 0 && (road > 0 || FindBodyRoad(*chosen)) && MayDeferFrame(state, vm);
}

// Runs the deferred body from its first instruction on the value stack from
// its base: the instructions that cannot see its frame here, and from the
// first that might, the body as a pushed frame (with the machine's frame
// event), from that instruction on. A body that runs to its end here gives
// its frame's charge back, as its frame's end would.
void RunDeferredBody(GameState &state, VMContext &vm, const DeferredBody &body);

#pragma once
// How one entry into the engine from outside (an evaluation or a compile)
// survives memory running out inside it (GameState::WithinMemory).
#include "engine/Evaluator/gameState.h"
#include "essentials/Memory/memoryBudget.h"
#include <new>
#include <optional>

// The memory of one evaluation or compile from outside: the reserve is taken
// again when it is missing, and at the top level (no budget in force on the
// thread yet) the engine's budget comes into force while this lives; a
// nested evaluation runs within the enclosing one's.
class GameState::EvaluationMemory
{
  std::optional<MemoryBudget> _budget;

public:
  explicit EvaluationMemory(GameState &state);
  EvaluationMemory(const EvaluationMemory &) = delete;
  EvaluationMemory &operator=(const EvaluationMemory &) = delete;
};

// The engine's contexts and bindings at an entry.
class GameState::RestorePoint
{
  GameState &_state;
  const int _contexts;
  const Ref<GameDataNamespace> _globals;
  VMContext *const _vm;
  const VMPosition _position;

public:
  explicit RestorePoint(GameState &state)
    : _state(state), _contexts(state.GetContextDepth()), _globals(state.GetGlobalVariables()),
      _vm(state.GetVMContext()), _position(state.GetVMPosition())
  {
  }
  RestorePoint(const RestorePoint &) = delete;
  RestorePoint &operator=(const RestorePoint &) = delete;

  // Ends the contexts begun since and binds what was bound.
  void Restore()
  {
    while (_state.GetContextDepth() > _contexts) _state.EndContext();
    _state.SetGlobalVariables(_globals);
    _state.SetVMContext(_vm, _position);
  }
};

template <class Work> bool GameState::WithinMemory(VMContext *vm, const SourceDocPos *pos, bool show, Work work)
{
  RestorePoint entry(*this);
  try
  {
    work();
    return true;
  }
  catch (const std::bad_alloc &)
  {
    // Frames restore the bindings they hold as they go, so they go first.
    if (vm) vm->ClearFrames(*this);
    entry.Restore();
    // The position shares its texts: making it takes no memory.
    if (vm)
    {
      const SourceDocPos at = vm->LastPosition();
      ReportOutOfMemory(&at);
    }
    else ReportOutOfMemory(pos);
    if (show) ShowError();
    return false;
  }
}

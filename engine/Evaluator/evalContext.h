#pragma once
#include "engine/Evaluator/evalError.h"
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Containers/recycledBlocks.h"
#include "essentials/Containers/refCount.h"
#include <cstdint>

class GameVarSpace;

// One evaluation context: the local scope of the running code (not owned,
// null outside a running frame) and the first error of the evaluation.
class GameEvaluator : public RefCountPlain, public Recycled<GameEvaluator>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;
  GameVarSpace *_localVariables;
  EvalError _error = EvalOK;
  RString _errorText;
  SourceDocPos _errorPosition;

  explicit GameEvaluator(GameVarSpace *local) : _localVariables(local) {}
  // Whether the context holds nothing of an error, as a new one.
  // One test of the fields joined (most contexts end clean): no branch a field.
  [[gnu::always_inline]] bool IsClean() const
  {
    const uintptr_t texts = reinterpret_cast<uintptr_t>(_errorText.GetBody()) |
                            reinterpret_cast<uintptr_t>(_errorPosition._content.GetBody()) |
                            reinterpret_cast<uintptr_t>(_errorPosition._sourceFile.GetBody());
    const unsigned numbers = static_cast<unsigned>(_error) | static_cast<unsigned>(_errorPosition._pos) |
                             static_cast<unsigned>(_errorPosition._sourceLine ^ 1);
    return (texts | numbers) == 0;
  }
  // Makes the context as a new one over the same scope.
  void Clear();
};

// The context of a frame, part of the frame itself: beginning it allocates
// nothing. It holds one count of its own, so that the context stack never
// deletes it; its frame outlives its time on the stack. It is written only
// while it is the current one, and leaves the stack clean (GameState::
// EndContext clears it), so that off the stack it is always as a new one.
class FrameContext : public GameEvaluator
{
public:
  explicit FrameContext(GameVarSpace *local) : GameEvaluator(local) { AddRef(); }
};

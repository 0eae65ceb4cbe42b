#pragma once
#include "engine/Evaluator/gameValue.h"

// Counts how deep a walk over nested values is; one counter a kind of walk.
class ValueNesting
{
  int &_depth;

public:
  explicit ValueNesting(int &depth) : _depth(depth) { ++_depth; }
  ~ValueNesting() { --_depth; }
  ValueNesting(const ValueNesting &) = delete;
  ValueNesting &operator=(const ValueNesting &) = delete;
  // Past the limit: reports EvalValueNesting to the engine and answers true.
  bool TooDeep() const;
};

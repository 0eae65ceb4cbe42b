#pragma once

// Limits on what script text controls, so that no input overflows the native
// stack, exhausts memory or runs without end. Each ends in its own error code.

// Nesting of parentheses, brackets, code blocks and unary applications within
// one compile (a compile started by a running script is bounded by
// MaxNestedEvaluations).
constexpr int MaxCompileNesting = 256;
// Frames on one machine's call stack.
constexpr int MaxCallStackDepth = 10000;
// Evaluations started from inside a running evaluation.
constexpr int MaxNestedEvaluations = 64;
// Items of an array and characters of a string that a built-in builds
// (EvalValueSize); sizes are checked before anything is allocated, and a
// size that a script gives as a number before it is rounded. Below 2^22,
// where RoundToInt is exact, so an index names the size it says (an index
// that only selects wraps past 2^22 to a smaller one, as it always has).
constexpr long long MaxValueSize = 4000000;
// Passes of one loop that may run without end (a C-form for, a counted for
// whose body keeps moving its variable back, a forEach or count whose body
// keeps growing its array) when the host sets no other limit
// (GameState::SetMaxLoopPasses); past it the loop ends with EvalLoopIterations.
constexpr long long DefaultMaxLoopPasses = 1000000000;
// Bytes that one top-level evaluation (its compile included) may hold in
// its values, frames and compiled code when the host sets no other budget
// (GameState::SetMemoryBudget); past it the evaluation ends with
// EvalValueSize, as when memory runs out.
constexpr long long DefaultMemoryBudget = 2LL << 30;

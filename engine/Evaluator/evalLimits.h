#pragma once

// Limits on what script text controls, so that no input overflows the native
// stack or runs without end. Each ends in its own error code.

// Nesting of parentheses, brackets, code blocks and unary applications while
// compiling, counted across nested compiles of one engine.
constexpr int MaxCompileNesting = 256;
// Frames on one machine's call stack.
constexpr int MaxCallStackDepth = 10000;
// Evaluations started from inside a running evaluation.
constexpr int MaxNestedEvaluations = 64;
// Loop body runs, of all loop forms together, in one outermost evaluation;
// past it every running loop ends with EvalLoopIterations. The while loop's
// own quiet cap (GameState::GetMaxLoopIterations) applies as well.
constexpr int MaxLoopPasses = 1000000;

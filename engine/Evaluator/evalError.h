#pragma once
#include "essentials/Containers/enumNames.h"

// Error codes of the expression language. The text of a code is the
// localisation of "STR_EVAL_" followed by its name.
enum EvalError : int
{
  EvalOK = 0,
  EvalGen = 1,
  EvalExpo = 2,
  EvalNum = 3,
  EvalVar = 4,
  EvalBadVar = 5,
  EvalDivZero = 6,
  EvalTg90 = 7,
  EvalOpenB = 8,
  EvalCloseB = 9,
  EvalOpenBrackets = 10,
  EvalCloseBrackets = 11,
  EvalOpenBraces = 12,
  EvalCloseBraces = 13,
  EvalEqu = 14,
  EvalSemicolon = 15,
  EvalQuote = 16,
  EvalSingleQuote = 17,
  EvalOper = 18,
  EvalLineLong = 19,
  EvalType = 20,
  EvalNamespace = 21,
  EvalDim = 22,
  EvalUnexpectedCloseB = 23,
  EvalAssertionFailed = 24,
  EvalHaltFunction = 25,
  EvalForeign = 26,
  EvalScopeNameDefinedTwice = 27,
  EvalScopeNotFound = 28,
  EvalInvalidTryBlock = 29,
  EvalUnhandledException = 30,
  EvalStackOverflow = 31,
  // An error already dealt with: ends the evaluation, has no text, not shown.
  EvalHandled = 32,

  // Limits: each has its own code after the codes above.
  // A value nested deeper than MaxValueNesting (gameValue.h).
  EvalValueNesting = 33,
  // Parentheses, brackets, code blocks and unary applications nested deeper
  // than the compiler allows (evalLimits.h).
  EvalCompileNesting = 34,
  // More frames on one machine's call stack than allowed.
  EvalFrameDepth = 35,
  // Evaluations started from inside running ones nested too deep.
  EvalEvaluationDepth = 36,
  // A loop that cannot end: a counted for whose variable stops changing, or
  // a loop past the engine's pass limit (evalLimits.h).
  EvalLoopIterations = 37,
  // A value that a built-in builds would exceed MaxValueSize (evalLimits.h),
  // or memory ran out, or the evaluation's memory budget, anywhere in the
  // language (compile, literals, frames, built-ins).
  EvalValueSize = 38,
  // The instruction budget that the caller set ran out (gameState.h).
  EvalInstructionBudget = 39,
  // Further limit codes follow here, each with its row in the name table.
};

// The name table, ended by a row with code -1 and an empty name.
const EnumName *GetEnumNames(EvalError);
// The name of a code; "ERROR" for a code without a row.
const char *EvalErrorName(EvalError code);

/*
 * Turns the error codes of the expression language into names: one static table pairs code and
 * text, and EvalErrorName looks a single code up in it.
 */
#include "engine/Evaluator/evalError.h"

// Only the type of the argument counts: it picks this overload for EvalError, and every code gets
// the same table.
const EnumName *GetEnumNames(EvalError)
{
  // A name is also the tail of the localisation key, so EvalDivZero leads to STR_EVAL_DIV_ZERO,
  // and a changed spelling changes the text looked up. The -1 row marks the end, so new rows go
  // above it.
  static const EnumName names[] = {
    {EvalOK, "OK"},
    {EvalGen, "GEN"},
    {EvalExpo, "EXPO"},
    {EvalNum, "NUM"},
    {EvalVar, "VAR"},
    {EvalBadVar, "BAD_VAR"},
    {EvalDivZero, "DIV_ZERO"},
    {EvalTg90, "TG90"},
    {EvalOpenB, "OPENB"},
    {EvalCloseB, "CLOSEB"},
    {EvalOpenBrackets, "OPEN_BRACKETS"},
    {EvalCloseBrackets, "CLOSE_BRACKETS"},
    {EvalOpenBraces, "OPEN_BRACES"},
    {EvalCloseBraces, "CLOSE_BRACES"},
    {EvalEqu, "EQU"},
    {EvalSemicolon, "SEMICOLON"},
    {EvalQuote, "QUOTE"},
    {EvalSingleQuote, "SINGLE_QUOTE"},
    {EvalOper, "OPER"},
    {EvalLineLong, "LINE_LONG"},
    {EvalType, "TYPE"},
    {EvalNamespace, "NAMESPACE"},
    {EvalDim, "DIM"},
    {EvalUnexpectedCloseB, "UNEXPECTED_CLOSEB"},
    {EvalAssertionFailed, "ASSERTATION_FAILED"},
    {EvalHaltFunction, "HALT_FUNCTION"},
    {EvalForeign, "FOREIGN"},
    {EvalScopeNameDefinedTwice, "SCOPE_NAME_DEFINED_TWICE"},
    {EvalScopeNotFound, "SCOPE_NOT_FOUND"},
    {EvalInvalidTryBlock, "INVALID_TRY_BLOCK"},
    {EvalUnhandledException, "UNHANDLED_EXCEPTION"},
    {EvalStackOverflow, "STACK OVERFLOW"},
    {EvalHandled, "HANDLED"},
    {EvalValueNesting, "VALUE_NESTING"},
    {EvalCompileNesting, "COMPILE_NESTING"},
    {EvalFrameDepth, "FRAME_DEPTH"},
    {EvalEvaluationDepth, "EVALUATION_DEPTH"},
    {EvalLoopIterations, "LOOP_ITERATIONS"},
    {EvalValueSize, "VALUE_SIZE"},
    {EvalInstructionBudget, "INSTRUCTION_BUDGET"},
    // Further limit codes: their rows follow here.
    {-1, ""},
  };
  return names;
}

const char *EvalErrorName(EvalError code) { return FindEnumName(GetEnumNames(code), code).Data(); }

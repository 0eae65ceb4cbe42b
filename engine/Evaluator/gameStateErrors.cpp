/*
 * Records evaluation errors and shows them. The variadic entry points pass their arguments to
 * VSetError, which keeps one error, with its text and position, in the state behind _e. The
 * type-error helpers first work out which operand or argument does not fit, then report through
 * the same path. ShowError later reads that state back and sends a window of the source text to
 * the message display and the log.
 */
#include <cstdio>
#include <string>
#include "engine/Evaluator/gameState.h"
#include "essentials/Memory/memoryBudget.h"
#include "essentials/appFrame.h"
#include <new>

void GameState::VSetError(const SourceDocPos *position, EvalError code, va_list args)
{
  if (!_e) return;
  // These two codes overwrite whatever error is held. EvalHandled still differs from EvalOK, so
  // after it new errors are turned away below until EvalOK is set.
  if (code == EvalOK || code == EvalHandled)
  {
    _e->_error = code;
    _e->_errorText.Free();
    return;
  }
  if (_e->_error != EvalOK) return; // the first error wins
  // Stored before anything is allocated, so callers that test the code see the failure even when
  // building the text throws.
  _e->_error = code;
  // The report is made after memory ran out, or past the memory budget:
  // what it takes is not refused, and without even that it has no text.
  MemoryBudgetPause unbounded;
  try
  {
    RString key = RString("STR_EVAL_") + RString(EvalErrorName(code));
    RString format = LocalizeStringFunctionsHook->Localize(key);
    char text[1024];
    // The localised text is the format itself, so callers must pass arguments that match its
    // placeholders. Output is cut at 1023 characters.
    vsnprintf(text, sizeof text, format.Data(), args);
    text[sizeof text - 1] = 0;
    _e->_errorText = text;
  }
  catch (const std::bad_alloc &)
  {
  }
  // With none of the three sources, the error stands and the position keeps its earlier value.
  if (position) _e->_errorPosition = *position;
  else if (_vmCurrent && *_vmCurrent) _e->_errorPosition = _vmCurrent->Position();
  else if (_vmPosition) _e->_errorPosition = *_vmPosition;
  else ReportAssertionFailed("Evaluator/express", 390, "_context");
}

void GameState::ReportError(const SourceDocPos *position, int code, ...)
{
  va_list args;
  va_start(args, code);
  VSetError(position, static_cast<EvalError>(code), args);
  va_end(args);
}

void GameState::SetError(int code, ...)
{
  va_list args;
  va_start(args, code);
  VSetError(nullptr, static_cast<EvalError>(code), args);
  va_end(args);
}

void GameState::SetErrorAt(const SourceDocPos &position, int code, ...)
{
  va_list args;
  va_start(args, code);
  VSetError(&position, static_cast<EvalError>(code), args);
  va_end(args);
}

void GameState::ReportTypeError(const SourceDocPos *position, const GameType &expected, const GameType &found,
                                const char *context)
{
  RString foundName = GetTypeName(found);
  RString expectedName = GetTypeName(expected);
  // Sampled before reporting: if an earlier error is held, its text stays, and prefixing this
  // context would label it with the wrong name.
  bool held = GetLastError() != EvalOK;
  ReportError(position, EvalType, foundName.Data(), expectedName.Data());
  if (context && !held && _e) _e->_errorText = RString(context) + RString(": ") + _e->_errorText;
}

void GameState::TypeError(const GameType &expected, const GameType &found, const char *context)
{
  ReportTypeError(nullptr, expected, found, context);
}

void GameState::TypeErrorAt(const SourceDocPos &position, const GameType &expected, const GameType &found,
                            const char *context)
{
  ReportTypeError(&position, expected, found, context);
}

// Masking with the accepted set and comparing tests that every found type is accepted. The left
// side goes first, so a wrong right operand is reported only when the left fits. With overloads
// scalar-scalar and string-string, a scalar and a string each fit alone, so the pair ends as
// EvalGen.
void GameState::OperandTypeError(const SourceDocPos &position, const char *name, const GameType &leftAccepted,
                                 const GameType &left, const GameType &rightAccepted, const GameType &right)
{
  if (!((leftAccepted & left) == left)) TypeErrorAt(position, leftAccepted, left, name);
  else if (!((rightAccepted & right) == right)) TypeErrorAt(position, rightAccepted, right, name);
  else SetErrorAt(position, EvalGen);
}

void GameState::ArgumentTypeError(const SourceDocPos &position, const char *name, const GameType &accepted,
                                  const GameType &found)
{
  if (!((accepted & found) == found)) TypeErrorAt(position, accepted, found, name);
  else SetErrorAt(position, EvalGen);
}

namespace
{
// Line handles of the message display, kept by the host's message hook.
int ErrorMessageLines[20] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int ErrorFileLines[5] = {-1, -1, -1, -1, -1};

// Characters shown on each side of the error position.
constexpr int WindowSide = 40;
} // namespace

void GameState::ShowError()
{
  if (!_e || _e->_error == EvalOK || _e->_error == EvalHandled) return;
  // As for the report: not refused by the budget, and dropped when even
  // that memory is not there.
  MemoryBudgetPause unbounded;
  try
  {
    ShowErrorText();
  }
  catch (const std::bad_alloc &)
  {
  }
}

void GameState::ShowErrorText()
{
  const SourceDocPos &where = _e->_errorPosition;
  const char *text = where._content.Data();
  int length = where._content.GetLength();
  // A stale position never reads past the text.
  int p = where._pos < 0 ? 0 : where._pos > length ? length : where._pos;
  // At position 50 of 100 characters the window is 10 to 90, with dots at both ends; at 20 of 50
  // it is the whole text, without dots.
  int start = p > WindowSide ? p - WindowSide : 0;
  int end = length - p > WindowSide ? p + WindowSide : length;
  std::string before(text + start, static_cast<size_t>(p - start));
  std::string after(text + p, static_cast<size_t>(end - p));

  std::string display = (start > 0 ? "..." : "") + before + "|#|" + after + (end < length ? "..." : "");
  std::string message = "'" + display + "'\nError " + _e->_errorText.Data();
  ShowWrappedMessage(10000, message.c_str(), ErrorMessageLines, 20);

  LogError("Error in expression <%s>", (before + after).c_str());
  LogError("  Error position: <%s>", after.c_str());
  LogError("  Error %s", _e->_errorText.Data());

  if (!where._sourceFile.IsEmpty())
  {
    std::string fileLine = std::string("File ") + where._sourceFile.Data() + ", line " + std::to_string(where._sourceLine);
    ShowWrappedMessage(10000, fileLine.c_str(), ErrorFileLines, 5);
    LogError("%s", fileLine.c_str());
  }
}

/*
 * Builds the rows of built-ins and picks, by operand type, the overload to run. A row's
 * constructor wraps a plain function and its declared types in a ref-counted callback object, and
 * AddRow stores a copy of the row behind the earlier ones. Choose scans the rows in that order,
 * and ChooseAndRemember also notes the answer for ChooseFor. AddRow looks up the kernels for
 * numbers, bools and code operands in advance, so a row has to be given those kernels before it is
 * registered.
 */
#include "engine/Evaluator/gameFunctions.h"

GameValue &NularOperatorOld::Call(GameValue &result, GameState &state) const
{
  // The callback writes here, so result keeps its old value until the callback has returned.
  GameValue temp;
  return TakeReturned(result, temp, _function(temp, state));
}

static RStringB LowerName(const char *name)
{
  RString lower(name);
  lower.Lower();
  return RStringB(lower);
}

static void SetHelp(GameHelpTexts &help, const char *description, const char *example,
                    const char *exampleResult, const char *version, const char *note, const char *category)
{
  help._description = description;
  help._example = example;
  help._exampleResult = exampleResult;
  help._version = version;
  help._note = note;
  help._category = category;
}

GameNular::GameNular(const GameType &returnType, const char *name, GameNularCallback callback,
                     const char *description, const char *example, const char *exampleResult,
                     const char *version, const char *note, const char *category)
  : _name(name), _lowerName(LowerName(name)), _callback(new NularOperatorOld(callback, returnType))
{
  SetHelp(*this, description, example, exampleResult, version, note, category);
}

// The Ref lets the copy that AddRow stores share this callback object, along with the kernels that
// WithKernel set on it.
GameFunction::GameFunction(const GameType &returnType, const char *name, GameFunctionCallback callback,
                           const GameType &argType, const char *argName, const char *description,
                           const char *example, const char *exampleResult, const char *version,
                           const char *note, const char *category)
  : _name(name), _lowerName(LowerName(name)), _callback(new UnaryOperatorOld(callback, returnType, argType)),
    _argName(argName)
{
  SetHelp(*this, description, example, exampleResult, version, note, category);
}

GameOperator::GameOperator(const GameType &returnType, const char *name, int priority,
                           GameOperatorCallback callback, const GameType &leftType, const GameType &rightType,
                           const char *leftName, const char *rightName, const char *description,
                           const char *example, const char *exampleResult, const char *version,
                           const char *note, const char *category)
  : _name(name), _lowerName(LowerName(name)), _priority(priority),
    _callback(new BinaryOperatorOld(callback, returnType, leftType, rightType)), _leftName(leftName),
    _rightName(rightName)
{
  SetHelp(*this, description, example, exampleResult, version, note, category);
}

// Registration order settles overlaps: with a row for numbers before one for numbers or strings, a
// number takes the first and a string the second. The pointer leads into _overloads, so adding a
// row may invalidate it.
const GameFunction *GameFunctionGroup::Choose(const GameType &arg) const
{
  for (const GameFunction &row : _overloads)
    if (row._callback->GetArgType().Intersects(arg)) return &row;
  return nullptr;
}

const GameFunction *GameFunctionGroup::ChooseAndRemember(const GameData &arg) const
{
  const GameFunction *chosen = Choose(arg.GetType());
  // Only a match is kept, so a type that no row takes is scanned for again each time. The null
  // second class must agree with the one ChooseFor looks up.
  if (chosen) _choices.Remember(_overloads, &typeid(arg), nullptr, chosen);
  return chosen;
}

const GameOperator *GameOperatorGroup::Choose(const GameType &left, const GameType &right) const
{
  for (const GameOperator &row : _overloads)
  {
    const BinaryOperatorOld &callback = *row._callback;
    // Both sides must match in the same row; a row that fits only the left operand is passed over.
    if (callback.GetLeftType().Intersects(left) && callback.GetRightType().Intersects(right)) return &row;
  }
  return nullptr;
}

const GameOperator *GameOperatorGroup::ChooseAndRemember(const GameData &left, const GameData &right) const
{
  const GameOperator *chosen = Choose(left.GetType(), right.GetType());
  if (chosen) _choices.Remember(_overloads, &typeid(left), &typeid(right), chosen);
  return chosen;
}

namespace
{
// The kernel of a chosen row, or null when the row has none.
template <class Row>
auto KernelOf(const Row *chosen) -> decltype(&chosen->_callback->Kernel())
{
  if (!chosen) return nullptr;
  const auto &kernel = chosen->_callback->Kernel();
  // A kernel with neither function counts as none, so callers need to test only the pointer.
  return kernel.number || kernel.truth ? &kernel : nullptr;
}
} // namespace

// A row behind the others is chosen only where none before it matched, so
// a group's choices change only for the operand types that the new row
// takes: those are found again.

int GameFunctionGroup::AddRow(const GameFunction &row)
{
  const int index = _overloads.Add(row);
  const GameType &arg = row._callback->GetArgType();
  // Choose runs over all rows, not just the new one: if an earlier number row has no kernel,
  // _scalarArg stays null even when the new row has one. The pointer leads into the callback
  // object, not the array, so it survives the array growing.
  if (arg.Intersects(GameScalar)) _scalarArg = KernelOf(Choose(GameScalar));
  if (arg.Intersects(GameBool))
  {
    const GameFunction *chosen = Choose(GameBool);
    const BoolKernel *kernel = chosen ? &chosen->_callback->KernelOfBool() : nullptr;
    _boolArg = kernel && kernel->value ? kernel : nullptr;
  }
  return index;
}

int GameOperatorGroup::AddRow(const GameOperator &row)
{
  const int index = _overloads.Add(row);
  const GameType &left = row._callback->GetLeftType(), &right = row._callback->GetRightType();
  // Both sides must take a number; a row for a number and a string leaves the pair's kernel alone.
  if (left.Intersects(GameScalar) && right.Intersects(GameScalar))
    _scalarPair = KernelOf(Choose(GameScalar, GameScalar));
  // The left type is not tested, so all four runs are found again; those the new row does not
  // affect come out the same.
  if (right.Intersects(GameCode) || right.Intersects(GameArray))
  {
    const auto runOf = [&](const GameType &a, const GameType &b) {
      const GameOperator *chosen = Choose(a, b);
      return chosen ? chosen->_callback->InPlace().run : nullptr;
    };
    // The order must follow the fields of CodeOperandRuns: all four have one type, so a swap would
    // still compile.
    _codeRuns = {runOf(GameIf, GameCode), runOf(GameIf, GameArray), runOf(GameCode, GameCode),
                 runOf(GameScalar, GameCode)};
  }
  return index;
}

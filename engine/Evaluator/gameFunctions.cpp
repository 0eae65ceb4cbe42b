#include "engine/Evaluator/gameFunctions.h"

GameValue &NularOperatorOld::Call(GameValue &result, GameState &state) const
{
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

const GameFunction *GameFunctionGroup::ChooseAmongAll(const GameType &arg) const
{
  for (int i = 0; i < _overloads.Size(); ++i)
    if (_overloads[i]._callback->GetArgType().Intersects(arg))
    {
      if (arg.Size() == 1) _choices.Remember(_overloads, arg[0], nullptr, &_overloads[i]);
      return &_overloads[i];
    }
  return nullptr;
}

const GameOperator *GameOperatorGroup::ChooseAmongAll(const GameType &left, const GameType &right) const
{
  for (int i = 0; i < _overloads.Size(); ++i)
  {
    const BinaryOperatorOld &callback = *_overloads[i]._callback;
    if (callback.GetLeftType().Intersects(left) && callback.GetRightType().Intersects(right))
    {
      if (left.Size() == 1 && right.Size() == 1)
        _choices.Remember(_overloads, left[0], right[0], &_overloads[i]);
      return &_overloads[i];
    }
  }
  return nullptr;
}

namespace
{
// The kernel of a chosen row, or null when the row has none.
template <class Row>
auto KernelOf(const Row *chosen) -> decltype(&chosen->_callback->Kernel())
{
  if (!chosen) return nullptr;
  const auto &kernel = chosen->_callback->Kernel();
  return kernel.number || kernel.truth ? &kernel : nullptr;
}
} // namespace

void GameFunctionGroup::FindScalarArg() const
{
  _scalarArg = {_overloads.Data(), _overloads.Size(), KernelOf(Choose(GameScalar))};
}

void GameFunctionGroup::FindBoolArg() const
{
  const GameFunction *chosen = Choose(GameBool);
  const BoolKernel *kernel = chosen ? &chosen->_callback->KernelOfBool() : nullptr;
  _boolArg = {_overloads.Data(), _overloads.Size(), kernel && kernel->value ? kernel : nullptr};
}

void GameOperatorGroup::FindScalarPair() const
{
  _scalarPair = {_overloads.Data(), _overloads.Size(), KernelOf(Choose(GameScalar, GameScalar))};
}

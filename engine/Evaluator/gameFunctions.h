#pragma once
#include "engine/Evaluator/gameType.h"
#include "engine/Evaluator/gameValue.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rStringBank.h"
#include <cstdint>
#include <typeinfo>

class GameState;

// Callbacks of the built-ins: each writes its result into the out value and
// returns it. Callbacks report errors through the engine.
using GameNularCallback = GameValue &(*)(GameValue &result, GameState &state);
using GameFunctionCallback = GameValue &(*)(GameValue &result, GameState &state, const GameValue &arg);
using GameOperatorCallback = GameValue &(*)(GameValue &result, GameState &state, const GameValue &left,
                                            const GameValue &right);

// What a callback returned, into result: its own temporary is moved.
[[gnu::always_inline]] inline GameValue &TakeReturned(GameValue &result, GameValue &temp, GameValue &returned)
{
  if (&returned == &temp) result = std::move(temp);
  else result = returned;
  return result;
}

// A row's work on plain numbers, kept beside its callback for the machine's
// fast path: the same result and the same errors as the callback, with no
// value made on the way. A row with a number result has number, one with a
// bool result truth; a row without either takes the callback always.
struct ScalarKernel
{
  float (*number)(GameState &state, float x) = nullptr;
  bool (*truth)(float x) = nullptr;
};
struct ScalarPairKernel
{
  float (*number)(GameState &state, float a, float b) = nullptr;
  bool (*truth)(float a, float b) = nullptr;
};
// A function row's work on a plain bool, beside its callback in the same
// way: the value the callback gives, for a row whose value is one of a few
// shared objects (nothing is made, nothing can fail).
struct BoolKernel
{
  const GameValue &(*value)(bool x) = nullptr;
};
// A row's work done on its operands where they lie on the machine's value
// stack, beside its callback in the same way: the result replaces the left
// operand (a function's: its argument), which the work may read first. Only
// for rows that run no nested evaluation and leave the value stack as it is
// (the flow rows that push a frame), called with operands that are neither
// empty nor nil: the same result, errors and charges as the callback,
// without a temporary value made and moved.
struct InPlaceKernel
{
  void (*run)(GameState &state, GameValue &left, const GameValue &right) = nullptr;
};
struct InPlaceArgKernel
{
  void (*run)(GameState &state, GameValue &arg) = nullptr;
};

// Callback objects: the function pointer with the declared types.
class NularOperatorBase
{
public:
  virtual ~NularOperatorBase() = default;
  virtual const GameType &GetReturnType() const = 0;
  virtual GameValue &Call(GameValue &result, GameState &state) const = 0;
};

class UnaryOperatorBase
{
public:
  virtual ~UnaryOperatorBase() = default;
  virtual const GameType &GetReturnType() const = 0;
  virtual const GameType &GetArgType() const = 0;
  virtual GameValue &Call(GameValue &result, GameState &state, const GameValue &arg) const = 0;
};

class BinaryOperatorBase
{
public:
  virtual ~BinaryOperatorBase() = default;
  virtual const GameType &GetReturnType() const = 0;
  virtual const GameType &GetLeftType() const = 0;
  virtual const GameType &GetRightType() const = 0;
  virtual GameValue &Call(GameValue &result, GameState &state, const GameValue &left,
                          const GameValue &right) const = 0;
};

class NularOperatorOld final : public RefCountPlain, public NularOperatorBase
{
  GameNularCallback _function;
  GameType _returnType;

public:
  NularOperatorOld(GameNularCallback function, const GameType &returnType)
    : _function(function), _returnType(returnType) {}
  const GameType &GetReturnType() const override { return _returnType; }
  GameValue &Call(GameValue &result, GameState &state) const override;
};

class UnaryOperatorOld final : public RefCountPlain, public UnaryOperatorBase
{
  GameFunctionCallback _function;
  GameType _returnType;
  GameType _argType;
  ScalarKernel _kernel;
  BoolKernel _boolKernel;
  InPlaceArgKernel _inPlace;

public:
  UnaryOperatorOld(GameFunctionCallback function, const GameType &returnType, const GameType &argType)
    : _function(function), _returnType(returnType), _argType(argType) {}
  const GameType &GetReturnType() const override { return _returnType; }
  const GameType &GetArgType() const override { return _argType; }
  GameValue &Call(GameValue &result, GameState &state, const GameValue &arg) const override
  {
    GameValue temp;
    return TakeReturned(result, temp, _function(temp, state, arg));
  }
  // As Call, into a result that is not the argument: no temporary.
  void CallInto(GameValue &result, GameState &state, const GameValue &arg) const
  {
    GameValue &returned = _function(result, state, arg);
    if (&returned != &result) result = returned;
  }
  const ScalarKernel &Kernel() const { return _kernel; }
  void SetKernel(const ScalarKernel &kernel) { _kernel = kernel; }
  const BoolKernel &KernelOfBool() const { return _boolKernel; }
  void SetKernel(const BoolKernel &kernel) { _boolKernel = kernel; }
  const InPlaceArgKernel &InPlace() const { return _inPlace; }
  void SetKernel(const InPlaceArgKernel &kernel) { _inPlace = kernel; }
  // The row's function, which tells the row apart.
  GameFunctionCallback Function() const { return _function; }
};

class BinaryOperatorOld final : public RefCountPlain, public BinaryOperatorBase
{
  GameOperatorCallback _function;
  GameType _returnType;
  GameType _leftType;
  GameType _rightType;
  ScalarPairKernel _kernel;
  InPlaceKernel _inPlace;

public:
  BinaryOperatorOld(GameOperatorCallback function, const GameType &returnType, const GameType &leftType,
                    const GameType &rightType)
    : _function(function), _returnType(returnType), _leftType(leftType), _rightType(rightType) {}
  const GameType &GetReturnType() const override { return _returnType; }
  const GameType &GetLeftType() const override { return _leftType; }
  const GameType &GetRightType() const override { return _rightType; }
  GameValue &Call(GameValue &result, GameState &state, const GameValue &left,
                  const GameValue &right) const override
  {
    GameValue temp;
    return TakeReturned(result, temp, _function(temp, state, left, right));
  }
  // As Call, into a result that is neither operand: no temporary.
  void CallInto(GameValue &result, GameState &state, const GameValue &left, const GameValue &right) const
  {
    GameValue &returned = _function(result, state, left, right);
    if (&returned != &result) result = returned;
  }
  const ScalarPairKernel &Kernel() const { return _kernel; }
  void SetKernel(const ScalarPairKernel &kernel) { _kernel = kernel; }
  const InPlaceKernel &InPlace() const { return _inPlace; }
  void SetKernel(const InPlaceKernel &kernel) { _inPlace = kernel; }
  // The row's function, which tells the row apart.
  GameOperatorCallback Function() const { return _function; }
};

// Help texts shared by the three row kinds.
struct GameHelpTexts
{
  RStringB _description;
  RStringB _example;
  RStringB _exampleResult;
  RStringB _version;
  RStringB _note;
  RStringB _category;
};

// A nular row: a name used without operands.
class GameNular : public GameHelpTexts
{
public:
  RStringB _name;
  RStringB _lowerName;
  Ref<NularOperatorOld> _callback;

  GameNular() = default;
  GameNular(const GameType &returnType, const char *name, GameNularCallback callback,
            const char *description = "", const char *example = "", const char *exampleResult = "",
            const char *version = "", const char *note = "", const char *category = "Default");
};

// A function row: a name followed by one operand.
class GameFunction : public GameHelpTexts
{
public:
  RStringB _name;
  RStringB _lowerName;
  Ref<UnaryOperatorOld> _callback;
  RStringB _argName;

  GameFunction() = default;
  GameFunction(const GameType &returnType, const char *name, GameFunctionCallback callback,
               const GameType &argType, const char *argName = "", const char *description = "",
               const char *example = "", const char *exampleResult = "", const char *version = "",
               const char *note = "", const char *category = "Default");
  // Gives the row the fast form of its work on a plain number or bool, or
  // on its argument in place.
  template <class Kernel>
  GameFunction &WithKernel(const Kernel &kernel)
  {
    _callback->SetKernel(kernel);
    return *this;
  }
};

// An operator row: an infix name between two operands, with its priority
// (1 weakest to 9 strongest; the compiler knows levels 0 to 10).
class GameOperator : public GameHelpTexts
{
public:
  RStringB _name;
  RStringB _lowerName;
  int _priority = 0;
  Ref<BinaryOperatorOld> _callback;
  RStringB _leftName;
  RStringB _rightName;

  GameOperator() = default;
  GameOperator(const GameType &returnType, const char *name, int priority, GameOperatorCallback callback,
               const GameType &leftType, const GameType &rightType, const char *leftName = "a",
               const char *rightName = "b", const char *description = "", const char *example = "",
               const char *exampleResult = "", const char *version = "", const char *note = "",
               const char *category = "Default");
  // Gives the row the fast form of its work on two plain numbers, or on its
  // operands in place.
  template <class Kernel>
  GameOperator &WithKernel(const Kernel &kernel)
  {
    _callback->SetKernel(kernel);
    return *this;
  }
};

// The overloads that operands chose last in a group, by the classes of
// their data objects: every class but that of nil has one type, so the
// choice depends only on the classes and the group's rows, and it is made
// once per pair of classes. Valid while the rows are the ones it was made
// for.
template <class Row>
class OverloadChoices
{
  static constexpr int Slots = 4;
  struct Slot
  {
    const void *left = nullptr;
    const void *right = nullptr;
    const Row *chosen = nullptr; // null: empty
  };
  Slot _slots[Slots];
  const Row *_rows = nullptr;
  int _rowCount = 0;

  static int SlotOf(const void *left, const void *right)
  {
    return static_cast<int>(((reinterpret_cast<uintptr_t>(left) >> 4) ^ (reinterpret_cast<uintptr_t>(right) >> 6)) %
                            Slots);
  }

public:
  // The overload remembered for the classes, or null.
  const Row *Find(const AutoArray<Row> &rows, const void *left, const void *right) const
  {
    if (rows.Data() != _rows || rows.Size() != _rowCount) return nullptr;
    const Slot &slot = _slots[SlotOf(left, right)];
    return slot.left == left && slot.right == right ? slot.chosen : nullptr;
  }
  void Remember(const AutoArray<Row> &rows, const void *left, const void *right, const Row *chosen)
  {
    if (rows.Data() != _rows || rows.Size() != _rowCount)
    {
      for (Slot &slot : _slots) slot.chosen = nullptr;
      _rows = rows.Data();
      _rowCount = rows.Size();
    }
    _slots[SlotOf(left, right)] = Slot{left, right, chosen};
  }
};

// All overloads of one function name, in registration order. Groups are
// held by the engine through pointers, so a compiled instruction's group
// stays where it is while more rows are registered.
class GameFunctionGroup : public RefCountPlain
{
public:
  RString _name;
  RString _lowerName;
  AutoArray<GameFunction> _overloads;
  mutable OverloadChoices<GameFunction> _choices;

  bool IsEmpty() const { return _overloads.IsEmpty(); }
  // Registers a row behind the others, the only way rows are added, so that
  // the kernels found for the rows stay the ones they choose; its index.
  int AddRow(const GameFunction &row);
  // The first overload whose argument type intersects the type of arg,
  // else null.
  const GameFunction *Choose(const GameType &arg) const;
  // The same for an argument of that data, neither empty nor nil.
  const GameFunction *ChooseFor(const GameData &arg) const
  {
    if (const GameFunction *known = _choices.Find(_overloads, &typeid(arg), nullptr)) return known;
    return ChooseAndRemember(arg);
  }
  // The kernel of the overload that a plain number chooses, or null when
  // that overload has none or no overload takes it; found as rows are
  // registered, as are the others below.
  const ScalarKernel *ScalarArg() const { return _scalarArg; }
  // The same for a plain bool.
  const BoolKernel *BoolArg() const { return _boolArg; }

private:
  const ScalarKernel *_scalarArg = nullptr;
  const BoolKernel *_boolArg = nullptr;

  const GameFunction *ChooseAndRemember(const GameData &arg) const;
};

// The in-place kernels of the rows that a group chooses for the operands of
// the flow constructs, a code on the right of an if value, a code or a plain
// number ("then", "else", "call"), and an array on the right of an if value
// (the pair that "else" makes): null where the row chosen has none or no row
// takes them.
struct CodeOperandRuns
{
  using Run = decltype(InPlaceKernel::run);
  Run ifCode = nullptr;
  Run ifArray = nullptr;
  Run codeCode = nullptr;
  Run numberCode = nullptr;
};

// All overloads of one binary operator name; the priority is that of the
// first overload registered under the name.
class GameOperatorGroup : public RefCountPlain
{
public:
  RString _name;
  RString _lowerName;
  AutoArray<GameOperator> _overloads;
  int _priority = -1;
  mutable OverloadChoices<GameOperator> _choices;

  bool IsEmpty() const { return _overloads.IsEmpty(); }
  // Registers a row behind the others, the only way rows are added, so that
  // the kernels found for the rows stay the ones they choose; its index.
  int AddRow(const GameOperator &row);
  // What the rows do with the flow constructs' operands, found as rows are
  // registered, as is the kernel below, so that the run reads them without
  // a lookup.
  const CodeOperandRuns &CodeRuns() const { return _codeRuns; }
  // The first overload whose left and right types intersect the types of
  // left and right, else null.
  const GameOperator *Choose(const GameType &left, const GameType &right) const;
  // The same for operands of those data, neither empty nor nil.
  const GameOperator *ChooseFor(const GameData &left, const GameData &right) const
  {
    if (const GameOperator *known = _choices.Find(_overloads, &typeid(left), &typeid(right))) return known;
    return ChooseAndRemember(left, right);
  }
  // The kernel of the overload that two plain numbers choose, or null when
  // that overload has none or no overload takes them.
  [[gnu::always_inline]] const ScalarPairKernel *ScalarPair() const { return _scalarPair; }

private:
  const ScalarPairKernel *_scalarPair = nullptr;
  CodeOperandRuns _codeRuns;

  const GameOperator *ChooseAndRemember(const GameData &left, const GameData &right) const;
};

// Arithmetic, comparison, logic and maths of script numbers. Numbers are
// 32-bit floats: operands are read as floats, the work is done in double
// precision and the result is stored as a float again.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/globalRandom.h"
#include <cmath>

namespace
{
// The angle constant of the conversions, as the system writes it (not the
// exact 2 pi).
constexpr double TwoPi = 6.2831853072;

float Rad(float degrees) { return DoubleToFloat(double(degrees) * TwoPi / 360.0); }
float Deg(float radians) { return DoubleToFloat(double(radians) * 360.0 / TwoPi); }

GameValue &Scalar(GameValue &result, double value) { return result = DoubleToFloat(value); }
GameValue &Bool(GameValue &result, bool value) { return result = GameValue(value); }

// A zero divisor (also -0; a NaN is no zero) records DIV_ZERO; true then.
bool DivisorIsZero(GameState &state, float b)
{
  if (b != 0.0f) return false;
  state.SetError(EvalDivZero);
  return true;
}

// Whether x is a whole number of the 32-bit range (NaN is not).
bool IsWhole32(float x)
{
  return fabsf(x) < 2147483648.0f && static_cast<float>(static_cast<long long>(x)) == x;
}

// The work of the rows on two numbers, which both their callbacks and their
// kernels run.
float PowerOf(GameState &, float a, float b) { return DoubleToFloat(pow(double(a), double(b))); }
float TimesOf(GameState &, float a, float b) { return DoubleToFloat(double(a) * double(b)); }
float PlusOf(GameState &, float a, float b) { return DoubleToFloat(double(a) + double(b)); }
float MinusOf(GameState &, float a, float b) { return DoubleToFloat(double(a) - double(b)); }
float MinOf(GameState &, float a, float b) { return b > a ? a : b; }
float MaxOf(GameState &, float a, float b) { return b < a ? a : b; }

float DivideOf(GameState &state, float a, float b)
{
  if (DivisorIsZero(state, b)) return 0.0f;
  return DoubleToFloat(double(a) / double(b));
}

float RemainderOf(GameState &state, float a, float b)
{
  if (DivisorIsZero(state, b)) return 0.0f;
  // Whole numbers (loop counters, the common case) take the integer
  // remainder, which is exactly what fmod gives them: the sign of a, and a
  // zero signed as a.
  if (IsWhole32(a) && IsWhole32(b))
  {
    const long long r = static_cast<long long>(a) % static_cast<long long>(b);
    return r != 0 ? static_cast<float>(r) : copysignf(0.0f, a);
  }
  return DoubleToFloat(fmod(double(a), double(b)));
}

bool GreaterEqualOf(float a, float b) { return a >= b; }
bool LessEqualOf(float a, float b) { return a <= b; }
bool GreaterOf(float a, float b) { return a > b; }
bool LessOf(float a, float b) { return a < b; }
bool EqualOf(float a, float b) { return a == b; }
bool NotEqualOf(float a, float b) { return a != b; }

template <float (*Of)(GameState &, float, float)>
GameValue &NumberRow(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return result = Of(state, a.GetScalar(), b.GetScalar());
}

template <bool (*Of)(float, float)>
GameValue &TruthRow(GameValue &result, const GameValue &a, const GameValue &b)
{
  return Bool(result, Of(a.GetScalar(), b.GetScalar()));
}
} // namespace

const ScalarPairKernel ScalarPowerKernel{PowerOf}, ScalarTimesKernel{TimesOf}, ScalarDivideKernel{DivideOf},
  ScalarRemainderKernel{RemainderOf}, ScalarPlusKernel{PlusOf}, ScalarMinusKernel{MinusOf},
  ScalarMinKernel{MinOf}, ScalarMaxKernel{MaxOf}, ScalarGreaterEqualKernel{nullptr, GreaterEqualOf},
  ScalarLessEqualKernel{nullptr, LessEqualOf}, ScalarGreaterKernel{nullptr, GreaterOf},
  ScalarLessKernel{nullptr, LessOf}, ScalarEqualKernel{nullptr, EqualOf}, ScalarNotEqualKernel{nullptr, NotEqualOf};

GameValue &ScalarPower(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<PowerOf>(result, state, a, b);
}

GameValue &ScalarTimes(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<TimesOf>(result, state, a, b);
}

GameValue &ScalarDivide(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<DivideOf>(result, state, a, b);
}

GameValue &ScalarRemainder(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<RemainderOf>(result, state, a, b);
}

GameValue &ScalarAtan2(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  float radians = DoubleToFloat(atan2(double(a.GetScalar()), double(b.GetScalar())));
  return result = Deg(radians);
}

GameValue &ScalarPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<PlusOf>(result, state, a, b);
}

GameValue &ScalarMinus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<MinusOf>(result, state, a, b);
}

GameValue &ScalarGreaterEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<GreaterEqualOf>(result, a, b);
}

GameValue &ScalarLessEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<LessEqualOf>(result, a, b);
}

GameValue &ScalarGreater(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<GreaterOf>(result, a, b);
}

GameValue &ScalarLess(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<LessOf>(result, a, b);
}

GameValue &ScalarEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<EqualOf>(result, a, b);
}

GameValue &ScalarNotEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return TruthRow<NotEqualOf>(result, a, b);
}

GameValue &ScalarMin(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<MinOf>(result, state, a, b);
}

GameValue &ScalarMax(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  return NumberRow<MaxOf>(result, state, a, b);
}

// Both operands are evaluated before the row runs: there is no short cut.
GameValue &BoolAnd(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetBool() && b.GetBool());
}

GameValue &BoolOr(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetBool() || b.GetBool());
}

GameValue &ScalarSin(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, sin(double(Rad(x.GetScalar()))));
}

GameValue &ScalarRandom(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, double(x.GetScalar()) * double(GlobalRandom.RandomValue()));
}

GameValue &ScalarCos(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, cos(double(Rad(x.GetScalar()))));
}

GameValue &ScalarTan(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, tan(double(Rad(x.GetScalar()))));
}

GameValue &ScalarAsin(GameValue &result, GameState &, const GameValue &x)
{
  return result = Deg(DoubleToFloat(asin(double(x.GetScalar()))));
}

GameValue &ScalarAcos(GameValue &result, GameState &, const GameValue &x)
{
  return result = Deg(DoubleToFloat(acos(double(x.GetScalar()))));
}

GameValue &ScalarAtan(GameValue &result, GameState &, const GameValue &x)
{
  return result = Deg(DoubleToFloat(atan(double(x.GetScalar()))));
}

GameValue &ScalarDeg(GameValue &result, GameState &, const GameValue &x) { return result = Deg(x.GetScalar()); }

GameValue &ScalarRad(GameValue &result, GameState &, const GameValue &x) { return result = Rad(x.GetScalar()); }

GameValue &ScalarLog(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, log10(double(x.GetScalar())));
}

GameValue &ScalarLn(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, log(double(x.GetScalar())));
}

GameValue &ScalarExp(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, exp(double(x.GetScalar())));
}

GameValue &ScalarSqrt(GameValue &result, GameState &, const GameValue &x)
{
  return Scalar(result, sqrt(double(x.GetScalar())));
}

GameValue &ScalarAbs(GameValue &result, GameState &, const GameValue &x) { return result = fabsf(x.GetScalar()); }

GameValue &ScalarFloor(GameValue &result, GameState &, const GameValue &x)
{
  return result = floorf(x.GetScalar());
}

GameValue &ScalarCeil(GameValue &result, GameState &, const GameValue &x) { return result = ceilf(x.GetScalar()); }

// x + 0.5 is rounded to a float first, so halves go up and 0.49999997 gives 1.
GameValue &ScalarRound(GameValue &result, GameState &, const GameValue &x)
{
  float sum = DoubleToFloat(double(x.GetScalar()) + 0.5);
  return result = floorf(sum);
}

GameValue &ScalarFinite(GameValue &result, GameState &, const GameValue &x)
{
  return Bool(result, std::isfinite(x.GetScalar()));
}

GameValue &ScalarNegate(GameValue &result, GameState &, const GameValue &x) { return result = -x.GetScalar(); }

GameValue &BoolNot(GameValue &result, GameState &, const GameValue &x) { return Bool(result, !x.GetBool()); }

GameValue &NularNil(GameValue &result, GameState &) { return result = GameValue(new GameDataNil(GameVoid)); }

GameValue &NularTrue(GameValue &result, GameState &) { return Bool(result, true); }

GameValue &NularFalse(GameValue &result, GameState &) { return Bool(result, false); }

GameValue &NularPi(GameValue &result, GameState &) { return result = 3.14159265358979323846f; }

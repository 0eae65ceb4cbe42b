// Arithmetic, comparison, logic and maths of script numbers. Numbers are
// 32-bit floats: operands are read as floats, the work is done in double
// precision (or in float where that gives the same bits) and the result is
// stored as a float again.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/globalRandom.h"
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The angle constant of the conversions, as the system writes it (not the
// exact 2 pi).
constexpr double TwoPi = 6.2831853072;

float Rad(float degrees) { return DoubleToFloat(double(degrees) * TwoPi / 360.0); }
float Deg(float radians) { return DoubleToFloat(double(radians) * 360.0 / TwoPi); }

GameValue &Bool(GameValue &result, bool value) { return result = GameValue(value); }

// A zero divisor (also -0; a NaN is no zero) records DIV_ZERO; true then.
bool DivisorIsZero(GameState &state, float b)
{
  if (b != 0.0f) return false;
  state.SetError(EvalDivZero);
  return true;
}

// x truncated to a 32-bit integer; NaN and values outside the range give
// INT32_MIN, as the processor's conversion answers them.
int32_t Truncate32(float x)
{
#if defined(__SSE2__)
  return _mm_cvttss_si32(_mm_set_ss(x));
#else
  return fabsf(x) < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
#endif
}

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

// The work of the rows on two numbers, which both their callbacks and their
// kernels run. The four basic operations are done in float: each gives
// exactly what the operation in double rounded to float gives, since double
// carries more than twice float's digits plus two, so its rounding never
// moves a result across a point where float's rounding turns (nor across
// the overflow to infinity).
static_assert(FLT_EVAL_METHOD == 0, "float operations must round to float");
float PowerOf(GameState &, float a, float b) { return DoubleToFloat(pow(double(a), double(b))); }
float TimesOf(GameState &, float a, float b) { return a * b; }
float PlusOf(GameState &, float a, float b) { return a + b; }
float MinusOf(GameState &, float a, float b) { return a - b; }
float MinOf(GameState &, float a, float b) { return b > a ? a : b; }
float MaxOf(GameState &, float a, float b) { return b < a ? a : b; }

float DivideOf(GameState &state, float a, float b)
{
  if (DivisorIsZero(state, b)) return 0.0f;
  return a / b;
}

float RemainderOf(GameState &state, float a, float b)
{
  // Whole numbers (loop counters, the common case) take the integer
  // remainder, which is exactly what fmod gives them: the sign of a, and a
  // zero signed as a. A number is whole when its truncation converts back to
  // the same bits (-0 and NaN do not, and go to fmod); a zero divisor never
  // takes this road. An a above -2^31 keeps the remainder from overflowing;
  // a divisor of -2^31 leaves such an a as it is, as fmod does.
  const int32_t ia = Truncate32(a), ib = Truncate32(b);
  if (ia != INT32_MIN && ib != 0 && Bits(static_cast<float>(ia)) == Bits(a) &&
      Bits(static_cast<float>(ib)) == Bits(b))
  {
    // r is 0 or has the sign of a, so a's sign bit only signs a zero.
    const int32_t r = ia % ib;
    return std::bit_cast<float>(Bits(static_cast<float>(r)) | (Bits(a) & 0x80000000u));
  }
  if (DivisorIsZero(state, b)) return 0.0f;
  return DoubleToFloat(fmod(double(a), double(b)));
}

bool GreaterEqualOf(float a, float b) { return a >= b; }
bool LessEqualOf(float a, float b) { return a <= b; }
bool GreaterOf(float a, float b) { return a > b; }
bool LessOf(float a, float b) { return a < b; }
bool EqualOf(float a, float b) { return a == b; }
bool NotEqualOf(float a, float b) { return a != b; }

float SinOf(GameState &, float x) { return DoubleToFloat(sin(double(Rad(x)))); }
float CosOf(GameState &, float x) { return DoubleToFloat(cos(double(Rad(x)))); }
float TanOf(GameState &, float x) { return DoubleToFloat(tan(double(Rad(x)))); }
float AsinOf(GameState &, float x) { return Deg(DoubleToFloat(asin(double(x)))); }
float AcosOf(GameState &, float x) { return Deg(DoubleToFloat(acos(double(x)))); }
float AtanOf(GameState &, float x) { return Deg(DoubleToFloat(atan(double(x)))); }
float DegOf(GameState &, float x) { return Deg(x); }
float RadOf(GameState &, float x) { return Rad(x); }
float LogOf(GameState &, float x) { return DoubleToFloat(log10(double(x))); }
float LnOf(GameState &, float x) { return DoubleToFloat(log(double(x))); }
float ExpOf(GameState &, float x) { return DoubleToFloat(exp(double(x))); }
float SqrtOf(GameState &, float x) { return DoubleToFloat(sqrt(double(x))); }
float AbsOf(GameState &, float x) { return fabsf(x); }
float FloorOf(GameState &, float x) { return floorf(x); }
float CeilOf(GameState &, float x) { return ceilf(x); }
float NegateOf(GameState &, float x) { return -x; }
// x + 0.5 is rounded to a float first, so halves go up and 0.49999997 gives 1.
float RoundOf(GameState &, float x) { return floorf(DoubleToFloat(double(x) + 0.5)); }
float RandomOf(GameState &, float x) { return DoubleToFloat(double(x) * double(GlobalRandom.RandomValue())); }
bool FiniteOf(float x) { return std::isfinite(x); }

template <float (*Of)(GameState &, float)>
GameValue &NumberFunctionRow(GameValue &result, GameState &state, const GameValue &x)
{
  return result = Of(state, x.GetScalar());
}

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

const ScalarKernel ScalarSinKernel{SinOf}, ScalarRandomKernel{RandomOf}, ScalarCosKernel{CosOf},
  ScalarTanKernel{TanOf}, ScalarAsinKernel{AsinOf}, ScalarAcosKernel{AcosOf}, ScalarAtanKernel{AtanOf},
  ScalarDegKernel{DegOf}, ScalarRadKernel{RadOf}, ScalarLogKernel{LogOf}, ScalarLnKernel{LnOf},
  ScalarExpKernel{ExpOf}, ScalarSqrtKernel{SqrtOf}, ScalarAbsKernel{AbsOf}, ScalarFloorKernel{FloorOf},
  ScalarCeilKernel{CeilOf}, ScalarRoundKernel{RoundOf}, ScalarFiniteKernel{nullptr, FiniteOf},
  ScalarNegateKernel{NegateOf};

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

GameValue &ScalarSin(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<SinOf>(result, state, x);
}

GameValue &ScalarRandom(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<RandomOf>(result, state, x);
}

GameValue &ScalarCos(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<CosOf>(result, state, x);
}

GameValue &ScalarTan(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<TanOf>(result, state, x);
}

GameValue &ScalarAsin(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<AsinOf>(result, state, x);
}

GameValue &ScalarAcos(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<AcosOf>(result, state, x);
}

GameValue &ScalarAtan(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<AtanOf>(result, state, x);
}

GameValue &ScalarDeg(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<DegOf>(result, state, x);
}

GameValue &ScalarRad(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<RadOf>(result, state, x);
}

GameValue &ScalarLog(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<LogOf>(result, state, x);
}

GameValue &ScalarLn(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<LnOf>(result, state, x);
}

GameValue &ScalarExp(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<ExpOf>(result, state, x);
}

GameValue &ScalarSqrt(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<SqrtOf>(result, state, x);
}

GameValue &ScalarAbs(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<AbsOf>(result, state, x);
}

GameValue &ScalarFloor(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<FloorOf>(result, state, x);
}

GameValue &ScalarCeil(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<CeilOf>(result, state, x);
}

GameValue &ScalarRound(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<RoundOf>(result, state, x);
}

GameValue &ScalarFinite(GameValue &result, GameState &, const GameValue &x)
{
  return Bool(result, FiniteOf(x.GetScalar()));
}

GameValue &ScalarNegate(GameValue &result, GameState &state, const GameValue &x)
{
  return NumberFunctionRow<NegateOf>(result, state, x);
}

GameValue &BoolNot(GameValue &result, GameState &, const GameValue &x) { return Bool(result, !x.GetBool()); }

GameValue &NularNil(GameValue &result, GameState &) { return result = GameValue(new GameDataNil(GameVoid)); }

GameValue &NularTrue(GameValue &result, GameState &) { return Bool(result, true); }

GameValue &NularFalse(GameValue &result, GameState &) { return Bool(result, false); }

GameValue &NularPi(GameValue &result, GameState &) { return result = 3.14159265358979323846f; }

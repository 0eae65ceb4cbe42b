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
} // namespace

GameValue &ScalarPower(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Scalar(result, pow(double(a.GetScalar()), double(b.GetScalar())));
}

GameValue &ScalarTimes(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Scalar(result, double(a.GetScalar()) * double(b.GetScalar()));
}

GameValue &ScalarDivide(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  if (DivisorIsZero(state, b.GetScalar())) return result = 0.0f;
  return Scalar(result, double(a.GetScalar()) / double(b.GetScalar()));
}

GameValue &ScalarRemainder(GameValue &result, GameState &state, const GameValue &a, const GameValue &b)
{
  if (DivisorIsZero(state, b.GetScalar())) return result = 0.0f;
  return Scalar(result, fmod(double(a.GetScalar()), double(b.GetScalar())));
}

GameValue &ScalarAtan2(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  float radians = DoubleToFloat(atan2(double(a.GetScalar()), double(b.GetScalar())));
  return result = Deg(radians);
}

GameValue &ScalarPlus(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Scalar(result, double(a.GetScalar()) + double(b.GetScalar()));
}

GameValue &ScalarMinus(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Scalar(result, double(a.GetScalar()) - double(b.GetScalar()));
}

GameValue &ScalarGreaterEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() >= b.GetScalar());
}

GameValue &ScalarLessEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() <= b.GetScalar());
}

GameValue &ScalarGreater(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() > b.GetScalar());
}

GameValue &ScalarLess(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() < b.GetScalar());
}

GameValue &ScalarEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() == b.GetScalar());
}

GameValue &ScalarNotEqual(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  return Bool(result, a.GetScalar() != b.GetScalar());
}

GameValue &ScalarMin(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  float x = a.GetScalar(), y = b.GetScalar();
  return result = y > x ? x : y;
}

GameValue &ScalarMax(GameValue &result, GameState &, const GameValue &a, const GameValue &b)
{
  float x = a.GetScalar(), y = b.GetScalar();
  return result = y < x ? x : y;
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

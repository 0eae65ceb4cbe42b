/*
 * Declares the functions that carry out the script language's basic operators, functions and
 * constants. A callback receives its operands as GameValues, two for an operator, one for a
 * function and none for a nular. The array callbacks write their outcome into result and return
 * that same reference; when they fail, they record the error in the GameState and leave result
 * empty. The kernels do the work of the number rows on plain numbers, without GameValues.
 * ValueSizeAllowed is called before a value is built or grown, so that an oversized one is refused
 * before its storage is taken.
 */
#pragma once
#include "engine/Evaluator/gameFunctions.h"

// Callbacks of the core scalar, boolean, maths, string and array rows, and of
// supportInfo. Operands are never nil and always match the row's types.

// Numbers: operators.
GameValue &ScalarPower(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarTimes(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarDivide(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarRemainder(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
// The one number operator here without a kernel in the list below.
GameValue &ScalarAtan2(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarMinus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarGreaterEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarLessEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarGreater(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarLess(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarNotEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarMin(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &ScalarMax(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
// The same rows' work on two plain numbers.
extern const ScalarPairKernel ScalarPowerKernel, ScalarTimesKernel, ScalarDivideKernel, ScalarRemainderKernel,
  ScalarPlusKernel, ScalarMinusKernel, ScalarMinKernel, ScalarMaxKernel, ScalarGreaterEqualKernel,
  ScalarLessEqualKernel, ScalarGreaterKernel, ScalarLessKernel, ScalarEqualKernel, ScalarNotEqualKernel;
// Both operands arrive as finished values, so this form cannot skip working out the second one.
GameValue &BoolAnd(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &BoolOr(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);

// Numbers: functions.
GameValue &ScalarSin(GameValue &result, GameState &state, const GameValue &x);
// This function and its neighbours each have a kernel in the list below, and the two forms must
// keep giving the same answer.
GameValue &ScalarRandom(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarCos(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarTan(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarAsin(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarAcos(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarAtan(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarDeg(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarRad(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarLog(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarLn(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarExp(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarSqrt(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarAbs(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarFloor(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarCeil(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarRound(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarFinite(GameValue &result, GameState &state, const GameValue &x);
GameValue &ScalarNegate(GameValue &result, GameState &state, const GameValue &x);
// The same rows' work on a plain number.
extern const ScalarKernel ScalarSinKernel, ScalarRandomKernel, ScalarCosKernel, ScalarTanKernel, ScalarAsinKernel,
  ScalarAcosKernel, ScalarAtanKernel, ScalarDegKernel, ScalarRadKernel, ScalarLogKernel, ScalarLnKernel,
  ScalarExpKernel, ScalarSqrtKernel, ScalarAbsKernel, ScalarFloorKernel, ScalarCeilKernel, ScalarRoundKernel,
  ScalarFiniteKernel, ScalarNegateKernel;
GameValue &BoolNot(GameValue &result, GameState &state, const GameValue &x);
// Unary plus of a number or an array: a copy of the value.
GameValue &ValueCopy(GameValue &result, GameState &state, const GameValue &x);

// Nulars.
GameValue &NularNil(GameValue &result, GameState &state);
GameValue &NularTrue(GameValue &result, GameState &state);
GameValue &NularFalse(GameValue &result, GameState &state);
GameValue &NularPi(GameValue &result, GameState &state);

// Strings.
GameValue &StringEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &StringNotEqual(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &StringPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
GameValue &StringToUpper(GameValue &result, GameState &state, const GameValue &s);
GameValue &StringToLower(GameValue &result, GameState &state, const GameValue &s);
GameValue &StringToArray(GameValue &result, GameState &state, const GameValue &s);
GameValue &StringFromArray(GameValue &result, GameState &state, const GameValue &a);
GameValue &StringParseNumber(GameValue &result, GameState &state, const GameValue &s);
GameValue &ValueStr(GameValue &result, GameState &state, const GameValue &v);
GameValue &ValueTypeName(GameValue &result, GameState &state, const GameValue &v);

// Arrays.
GameValue &ArrayCount(GameValue &result, GameState &state, const GameValue &a);
// Leaves both operands unchanged and builds a new array, a's items first. The sizes are added as
// long long and checked before storage is reserved.
GameValue &ArrayPlus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
// Keeps the order and the duplicates of a: [1, 2, 1, 3] minus [3] gives [1, 2, 1]. The items of b
// go into a GameValueSet once, instead of being searched through for each item of a. The result
// cannot outgrow a, so no size check is made.
GameValue &ArrayMinus(GameValue &result, GameState &state, const GameValue &a, const GameValue &b);
// For an array of three, 0 to 2 give items, 3 gives the empty value, and 4 or -1 records
// EvalDivZero. The index is rounded, so 1.6 selects item 2.
GameValue &ArraySelect(GameValue &result, GameState &state, const GameValue &a, const GameValue &index);
// Changes a in place, so other values that share the array see the change; result stays empty. The
// pair's length, the index type and a negative index are checked before a is touched. Setting [3,
// 9] on an array of one item grows it to four.
GameValue &ArraySet(GameValue &result, GameState &state, const GameValue &a, const GameValue &item);
GameValue &ArrayResize(GameValue &result, GameState &state, const GameValue &a, const GameValue &count);
// Takes the item first and the array second, the reverse of ArrayFind. It compares item by item
// and stops at the first match.
GameValue &ArrayIn(GameValue &result, GameState &state, const GameValue &x, const GameValue &a);
// Gives the first match, counted from 0, or -1 when there is none: finding 7 in [5, 7, 7] gives 1.
// The index is returned as a float, which is exact for sizes within MaxValueSize.
GameValue &ArrayFind(GameValue &result, GameState &state, const GameValue &a, const GameValue &x);

// The registered types and built-ins whose names match a mask.
GameValue &SupportInfo(GameValue &result, GameState &state, const GameValue &mask);

// Whether a value of size items or characters may be built: false after
// recording EvalValueSize when it exceeds MaxValueSize (evalLimits.h).
bool ValueSizeAllowed(GameState &state, long long size);

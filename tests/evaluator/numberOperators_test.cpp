// The number operators and functions on the machine's fast path: results
// that take the place of an operand, the kernels beside the rows' callbacks, the remainder
// of whole numbers, and the shared truth values.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameFunctions.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/globalRandom.h"
#include "tests/evaluator/evalTestUtil.h"
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using NumberOperators = EvalTest;

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }
} // namespace

// Worked out apart from fmod: a - trunc(a / b) * b with the operands as
// floats, exact; a zero result has the sign of a.
TEST_F(NumberOperators, RemainderIsTheRealRemainderWithTheSignOfA)
{
  struct Case
  {
    const char *script;
    float value; // compared bit for bit
  };
  const Case cases[] = {
    {"7 % 3", 1.0f},
    {"-7 % 3", -1.0f},
    {"7 % -3", 1.0f},
    {"-7 % -3", -1.0f},
    {"-6 % 3", -0.0f},
    {"6 % -3", 0.0f},
    {"-0 % 5", -0.0f},
    {"2 % 5", 2.0f},
    {"2147483520 % -1000", 520.0f},  // the largest floats below 2^31
    {"-2147483520 % 1000", -520.0f},
    {"2147483647 % 3", 2.0f},        // the literal is 2^31
    {"3000000000 % 7", 4.0f},
    {"1e30 % 7", 1.0f},
    {"16777217 % 2", 0.0f},          // the literal is 2^24
    {"5.5 % 2", 1.5f},
    {"-5.5 % 2", -1.5f},
    {"123456 % -0.75", 0.0f},
    {"5 % (exp 1000)", 5.0f},        // an infinite divisor leaves a
    {"n = 10; n % 4", 2.0f},
    {"for \"_i\" from 1 to 9 do {r = _i % 4}; r", 1.0f},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    GameValue v = Eval(c.script);
    ASSERT_TRUE(v.GetType() == GameScalar);
    EXPECT_EQ(Bits(v.GetScalar()), Bits(c.value));
    EXPECT_EQ(Error(), "OK");
  }
  for (const char *script : {"(sqrt -1) % 3", "3 % (sqrt -1)", "(exp 1000) % 3"})
  {
    SCOPED_TRACE(script);
    EXPECT_TRUE(std::isnan(Eval(script).GetScalar()));
    EXPECT_EQ(Error(), "OK");
  }
}

// The remainder kernel on its own, for every pair of numbers at the edges of
// its roads (zeros of both signs, fractions, the ends of float's whole
// numbers near 2^24, of the 32-bit range near 2^31, infinities, NaN): fmod's
// result to the bit, which a float remainder always is exactly; a zero
// divisor records DIV_ZERO and gives 0.
TEST_F(NumberOperators, RemainderKernelIsFmodToTheBit)
{
  const float operands[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -3.0f, 7.0f, 1000.0f, -1000.0f, 0.75f, -0.75f,
                            5.5f, -5.5f, 1e-45f, -1e-45f, 16777215.0f, 16777216.0f, 16777218.0f, -16777218.0f,
                            2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f, 2147483904.0f,
                            -2147483904.0f, 4294967296.0f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN};
  const ScalarPairKernel &kernel = ScalarRemainderKernel;
  ASSERT_TRUE(kernel.number);
  for (float a : operands)
    for (float b : operands)
    {
      SCOPED_TRACE(std::to_string(a) + " % " + std::to_string(b));
      GlobalGameState.SetError(EvalOK);
      const float got = kernel.number(GlobalGameState, a, b);
      if (b == 0.0f)
      {
        EXPECT_EQ(GlobalGameState.GetLastError(), EvalDivZero);
        EXPECT_EQ(Bits(got), Bits(0.0f));
        continue;
      }
      EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
      EXPECT_EQ(Bits(got), Bits(static_cast<float>(std::fmod(double(a), double(b)))));
    }
  GlobalGameState.SetError(EvalOK);
}

// The four basic operations give what the operation in double rounded to
// float gives, to the bit: for pairs of random bit patterns (every kind of
// float: subnormals, infinities, NaNs), pairs of nearby sizes (where the
// rounding decides), pairs near the overflow to infinity, and the edges of
// the range. Where both operands are NaN only NaN is asked for: which of
// them comes out is the processor's choice either way.
TEST_F(NumberOperators, BasicOperationsRoundAsInDouble)
{
  struct Operation
  {
    const char *name;
    const ScalarPairKernel &kernel;
    double (*exact)(double, double);
  };
  const Operation operations[] = {
    {"+", ScalarPlusKernel, [](double a, double b) { return a + b; }},
    {"-", ScalarMinusKernel, [](double a, double b) { return a - b; }},
    {"*", ScalarTimesKernel, [](double a, double b) { return a * b; }},
    {"/", ScalarDivideKernel, [](double a, double b) { return a / b; }},
  };
  std::mt19937 random(2026);
  auto randomFloat = [&] { return std::bit_cast<float>(static_cast<uint32_t>(random())); };
  // A float of the size of x times 2^shift, with random digits.
  auto near = [&](float x, int shift) {
    const uint32_t exponent = (Bits(x) >> 23) & 0xff;
    const int moved = std::clamp(static_cast<int>(exponent) + shift, 0, 254);
    return std::bit_cast<float>((static_cast<uint32_t>(random()) & 0x807fffffu) | (static_cast<uint32_t>(moved) << 23));
  };
  std::vector<std::pair<float, float>> pairs;
  for (int i = 0; i < 200000; ++i) pairs.emplace_back(randomFloat(), randomFloat());
  for (int i = 0; i < 200000; ++i)
  {
    const float a = randomFloat();
    pairs.emplace_back(a, near(a, static_cast<int>(random() % 61) - 30));
  }
  for (int i = 0; i < 20000; ++i)
  {
    const float a = i % 2 ? FLT_MAX : -FLT_MAX;
    pairs.emplace_back(a, near(FLT_MAX, -static_cast<int>(random() % 40)));
  }
  const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.0f, 0.1f, 1e-45f, -1e-45f, FLT_MIN, -FLT_MIN,
                         FLT_MAX, -FLT_MAX, 16777216.0f, 16777217.0f, 2147483648.0f, INFINITY, -INFINITY, NAN};
  for (float a : edges)
    for (float b : edges) pairs.emplace_back(a, b);

  for (const Operation &op : operations)
  {
    int wrong = 0;
    for (const auto &[a, b] : pairs)
    {
      if (op.kernel.number == ScalarDivideKernel.number && b == 0.0f) continue; // DIV_ZERO, tested apart
      GlobalGameState.SetError(EvalOK);
      const float got = op.kernel.number(GlobalGameState, a, b);
      const float expected = DoubleToFloat(op.exact(double(a), double(b)));
      const bool same = std::isnan(a) && std::isnan(b) ? std::isnan(got) : Bits(got) == Bits(expected);
      if (same && GlobalGameState.GetLastError() == EvalOK) continue;
      if (++wrong <= 3)
        ADD_FAILURE() << std::hexfloat << a << " " << op.name << " " << b << ": " << got << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0) << op.name;
  }
  GlobalGameState.SetError(EvalOK);
}

// A result is written into an operand's object only where the stack holds
// the one reference: variables, array items, constants of code that runs
// again and arguments keep their numbers.
TEST_F(NumberOperators, ResultsLeaveEveryHeldOperandAlone)
{
  struct Case
  {
    const char *script;
    const char *text;
  };
  const Case cases[] = {
    {"a = 2; b = a * 3; [a, b]", "[2,6]"},
    {"a = 1; b = a + (a * 2); [a, b]", "[1,3]"},       // the right operand is the temporary
    {"a = 4; b = (a - 1) - a; [a, b]", "[4,-1]"},
    {"a = [5]; b = (a select 0) - 1; [a, b]", "[[5],4]"},
    {"x = 1; y = x; y = y + 1; [x, y]", "[1,2]"},
    {"c = 10; f = {c - _this}; [3 call f, c, 3 call f]", "[7,10,7]"},
    {"f = {_this + 1}; [1 call f, 1 call f]", "[2,2]"},
    {"t = 0; for \"_i\" from 1 to 3 do {t = t + (2 * 1)}; t", "6"},
    {"r = []; for \"_i\" from 0 to 2 do {r set [_i, (1 + 1) + _i]}; r", "[2,3,4]"},
    {"s = 0; for \"_i\" from 1 to 4 do {s = s + _i * _i}; s", "30"},
    {"n = 0; {n = n + _x * 2} forEach [1, 2, 3]; n", "12"},
    {"a = 3; b = a; [a + b, a, b]", "[6,3,3]"},
    {"a = 1; [a < 2, a, a == 1]", "[true,1,true]"},
    {"a = -2; b = abs a; [a, b, -a, a]", "[-2,2,2,-2]"},
    {"a = 2.5; [floor (a * 2), a, -(a + 1), a]", "[5,2.5,-3.5,2.5]"},
    {"f = {-_this}; [1 call f, 3 call f, 3 call f]", "[-1,-3,-3]"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), "OK");
  }
}

// A constant right operand gives what the operator gives with it pushed: the
// same values, constants that stay as compiled for the next run, and an
// error at the operator's own position.
TEST_F(NumberOperators, ConstantRightOperandsActAsPushedOnes)
{
  const struct
  {
    const char *script;
    const char *text;
    const char *error;
  } cases[] = {
    {"a = 7; [a % 3, a, a - 1 < 6, a / 0.5, a == 7]", "[1,7,false,14,true]", "OK"},
    {"f = {(1 + 2) * 3}; [call f, call f]", "[9,9]", "OK"},
    {"f = {(_this * 1) - 1}; [5 call f, 5 call f]", "[4,4]", "OK"},
    {"a = \"x\"; [a + \"y\", a]", "[\"xy\",\"x\"]", "OK"},
    {"a = true; [a && true, a]", "[true,true]", "OK"},
    {"x = 4; y = [x / 0]", "<null>", "DIV_ZERO"},
    {"x = 4; y = [x % 0]", "<null>", "DIV_ZERO"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
    if (std::string(c.error) != "OK")
    {
      const std::string script = c.script;
      EXPECT_EQ(GlobalGameState.GetContext()->_errorPosition._pos, static_cast<int>(script.rfind(" ") - 1));
    }
    GlobalGameState.VarResetGlobals();
  }
}

// Constant right operands one after the other (`_j % 3 == 0`) give what
// the operators give one at a time: the same values, operands held
// elsewhere left alone, an operator without a kernel between them, and an
// error at the position of the operator that makes it.
TEST_F(NumberOperators, ChainsOfConstantOperandsActAsPushedOnes)
{
  const struct
  {
    const char *script;
    const char *text;
    const char *error;
    const char *at; // the operator of the error, found in the script
  } cases[] = {
    {"f = {_this % 3 == 0}; [3 call f, 4 call f, 6 % 3 == 0, 7 % 3 == 0]", "[true,false,true,false]", "OK", ""},
    {"a = 7; f = {_this * 2 + 1 - 3}; [a * 2 + 1 - 3, a, 7 call f, a call f, a]", "[12,7,12,12,7]", "OK", ""},
    {"f = {(_this + 0) * 2 + 1}; [1 call f, 1 call f]", "[3,3]", "OK", ""},
    {"a = 2; f = {((_this - 2) atan2 1) + 5}; [(a - 2) atan2 1, a call f, (a * 3) < 7, a]", "[0,5,true,2]",
     "OK", ""},
    {"n = 0; for \"_j\" from 1 to 30 do { if (_j % 3 == 0) then { n = n + 1 } }; n", "10", "OK", ""},
    {"x = 4; y = [x / 0 + 1]", "<null>", "DIV_ZERO", "/"},
    {"x = 4; y = [(x - 4) % 0 * 2]", "<null>", "DIV_ZERO", "%"},
    {"f = {(_this + 1) / 0 - 1}; y = [2 call f]", "<null>", "DIV_ZERO", "/"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
    if (*c.at)
    {
      EXPECT_EQ(GlobalGameState.GetContext()->_errorPosition._pos,
                static_cast<int>(std::string(c.script).find(std::string(" ") + c.at + " ") + 1));
    }
    GlobalGameState.VarResetGlobals();
  }
}

// Every number row with a kernel gives, through a script, what its callback
// gives for the same numbers, to the bit, with the same error.
TEST_F(NumberOperators, KernelsAgreeWithTheRowsCallbacks)
{
  const char *names[] = {"+", "-", "*", "/", "%", "mod", "^", "min", "max",
                         "<", "<=", ">", ">=", "==", "!="};
  const float operands[] = {0.0f, -0.0f, 1.0f, -3.0f, 2.5f, 1e-45f, 3.4e38f, -3.4e38f,
                            16777216.0f, 2147483520.0f, INFINITY, -INFINITY, NAN};
  int kernels = 0;
  for (const char *name : names)
  {
    const GameOperatorGroup *group = GlobalGameState.FindOperator(name);
    ASSERT_TRUE(group) << name;
    const GameOperator *row = group->Choose(GameScalar, GameScalar);
    ASSERT_TRUE(row) << name;
    const ScalarPairKernel &kernel = row->_callback->Kernel();
    kernels += kernel.number || kernel.truth;
    const std::string script = std::string("a ") + name + " b";
    for (float a : operands)
      for (float b : operands)
      {
        SCOPED_TRACE(script + " with " + GameValue(a).GetText().Data() + ", " + GameValue(b).GetText().Data());
        GlobalGameState.SetError(EvalOK);
        GameValue expected;
        row->_callback->Call(expected, GlobalGameState, GameValue(a), GameValue(b));
        const int expectedError = GlobalGameState.GetLastError();
        GlobalGameState.SetError(EvalOK);
        GlobalGameState.VarSet("a", GameValue(a));
        GlobalGameState.VarSet("b", GameValue(b));
        GameValue got = GlobalGameState.EvaluateCode(*GlobalGameState.CompileCode(script.c_str(), &DefaultNamespace),
                                                     &DefaultNamespace);
        EXPECT_EQ(GlobalGameState.GetLastError(), expectedError);
        if (expectedError != EvalOK) continue;
        ASSERT_TRUE(got.GetType() == expected.GetType());
        if (expected.GetType() == GameBool) EXPECT_EQ(got.GetBool(), expected.GetBool());
        else EXPECT_EQ(Bits(got.GetScalar()), Bits(expected.GetScalar()));
      }
  }
  // Every one of these rows runs on the fast path.
  EXPECT_EQ(kernels, static_cast<int>(std::size(names)));

  // The same for the rows of one number; random starts from the same
  // generator state both ways.
  const char *functions[] = {"sin", "cos", "tan", "tg", "asin", "acos", "atan", "atg", "deg", "rad", "log",
                             "ln", "exp", "sqrt", "abs", "floor", "ceil", "round", "finite", "-", "random"};
  kernels = 0;
  for (const char *name : functions)
  {
    const GameFunctionGroup *group = GlobalGameState.FindFunction(name);
    ASSERT_TRUE(group) << name;
    const GameFunction *row = group->Choose(GameScalar);
    ASSERT_TRUE(row) << name;
    const ScalarKernel &kernel = row->_callback->Kernel();
    kernels += kernel.number || kernel.truth;
    const std::string script = std::string(name) + " a";
    Ref<GameDataCode> code = GlobalGameState.CompileCode(script.c_str(), &DefaultNamespace);
    for (float a : operands)
    {
      SCOPED_TRACE(script + " with " + GameValue(a).GetText().Data());
      GlobalRandom = RandomGenerator(3256);
      GameValue expected;
      row->_callback->Call(expected, GlobalGameState, GameValue(a));
      GlobalRandom = RandomGenerator(3256);
      GlobalGameState.VarSet("a", GameValue(a));
      GameValue got = GlobalGameState.EvaluateCode(*code, &DefaultNamespace);
      EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
      ASSERT_TRUE(got.GetType() == expected.GetType());
      if (expected.GetType() == GameBool) EXPECT_EQ(got.GetBool(), expected.GetBool());
      else EXPECT_EQ(Bits(got.GetScalar()), Bits(expected.GetScalar()));
    }
  }
  EXPECT_EQ(kernels, static_cast<int>(std::size(functions)));
}

// true and false are one object each, wherever they come from: a
// comparison, a nular, a callback. A variable that takes one keeps that
// object instead of a copy; a copy that is asked for is still a new object.
TEST_F(NumberOperators, TruthValuesAreSharedAndNeverChange)
{
  const GameValue yes(true), no(false);
  EXPECT_NE(yes.GetData(), no.GetData());
  EXPECT_EQ(GameValue(true).GetData(), yes.GetData());
  EXPECT_EQ(Eval("1 < 2").GetData(), yes.GetData());
  EXPECT_EQ(Eval("true").GetData(), yes.GetData());
  EXPECT_EQ(Eval("!true").GetData(), no.GetData());
  EXPECT_STREQ(Eval("b = 1 > 2; c = b; [b, c, true]").GetText(), "[false,false,true]");
  GameValue held;
  ASSERT_TRUE(DefaultNamespace.VarGet("b", held));
  EXPECT_EQ(held.GetData(), no.GetData());

  GameValue copy;
  copy.Duplicate(yes);
  EXPECT_NE(copy.GetData(), yes.GetData());
  EXPECT_TRUE(copy.IsEqualTo(yes));
  EXPECT_STREQ(copy.GetText(), "true");
}

// The core built-ins through whole evaluations: numbers, truth values,
// strings, arrays and supportInfo. Expected figures are the C library's
// results rounded to 32-bit floats, worked out apart from this code.
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "essentials/globalRandom.h"
#include "tests/evaluator/evalTestUtil.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
class Builtins : public EvalTest
{
protected:
  // The texts of an array value's items (their strings for STRING items).
  static std::vector<std::string> Items(const GameValue &v)
  {
    std::vector<std::string> items;
    for (const GameValue &item : v.GetArray())
      items.push_back(item.GetType() == GameString ? item.GetString().Data() : item.GetText().Data());
    return items;
  }
};

struct TextCase
{
  const char *script;
  const char *text; // the result's text
  const char *error;
};

struct NumberCase
{
  const char *script;
  float value; // compared bit for bit
};
} // namespace

TEST_F(Builtins, PrioritiesOfTheOperators)
{
  const TextCase cases[] = {
    {"2 min 3 + 10", "12", "OK"},       // min and + share level 6, left to right
    {"10 - 2 min 3", "3", "OK"},
    {"-2 ^ 2", "4", "OK"},              // the unary minus takes only the next operand
    {"2 ^ 3 ^ 2", "64", "OK"},          // left-associative
    {"1 + 2 * 3", "7", "OK"},
    {"2 * 3 atan2 0", "90", "OK"},      // (2 * 3) atan2 0
    {"1 < 2 && 2 < 3", "true", "OK"},
    {"false && false || true", "true", "OK"},
    {"true || false && false", "true", "OK"}, // && binds tighter
    {"[1, 2] select 0 + 1", "2", "OK"},  // select is weaker than +
    {"SIN 30", "0.5", "OK"},
    {"not true or true", "true", "OK"},
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(Builtins, MathsGivesTheFloatOfTheDoubleResult)
{
  const NumberCase cases[] = {
    {"sin 30", 0.5f},
    {"cos 60", 0.49999997f},
    {"tan 45", 1.0f},
    {"tg 45", 1.0f},
    {"asin 0.5", 30.0f},
    {"acos 0.5", 60.0f},
    {"atan 1", 45.0f},
    {"atg 1", 45.0f},
    {"5 atan2 3", 59.0362396f},
    {"-3 atan2 -1", -108.434952f},
    {"deg 1", 57.2957802f},
    {"rad 180", 3.14159274f},
    {"sin 180", -8.74227766e-08f}, // rad 180 is not the exact pi
    {"log 10", 1.0f},
    {"ln 10", 2.30258512f},
    {"exp 1", 2.71828175f},
    {"sqrt 2", 1.41421354f},
    {"2 ^ 0.5", 1.41421354f},
    {"1 / 3", 0.333333343f},
    {"0.1 + 0.2", 0.300000012f},
    {"4.5 % 3", 1.5f},
    {"-4.5 % 3", -1.5f},
    {"3 mod 2", 1.0f},
    {"7 mod -2", 1.0f},
    {"abs -3", 3.0f},
    {"floor 5.25", 5.0f},
    {"floor -5.25", -6.0f},
    {"ceil 5.25", 6.0f},
    {"round -5.25", -5.0f},
    {"round 0.49999997", 1.0f}, // the sum rounds to 1 as a float
    {"round 2.5", 3.0f},
    {"round -2.5", -2.0f},
    {"round 1.5", 2.0f},
    {"3 min 2", 2.0f},
    {"3 max 2", 3.0f},
    {"(sqrt -1) min 2", 2.0f}, // with a NaN min and max answer b
    {"(sqrt -1) max 2", 2.0f},
    {"pi", 3.14159274f},
    {"+5", 5.0f},
    {"- -5", 5.0f},
  };
  for (const NumberCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    GameValue v = Eval(c.script);
    ASSERT_TRUE(v.GetType() == GameScalar);
    EXPECT_EQ(v.GetScalar(), c.value);
    EXPECT_EQ(Error(), "OK");
  }
  EXPECT_TRUE(std::isnan(Eval("2 min (sqrt -1)").GetScalar()));
  EXPECT_TRUE(std::isnan(Eval("2 / (sqrt -1)").GetScalar())); // a NaN divisor is no zero
  EXPECT_EQ(Error(), "OK");
}

TEST_F(Builtins, ComparisonsAndLogic)
{
  const TextCase cases[] = {
    {"1 < 2", "true", "OK"},   {"2 <= 2", "true", "OK"},  {"1 > 2", "false", "OK"},
    {"2 >= 3", "false", "OK"}, {"1 == 1", "true", "OK"},  {"1 != 1", "false", "OK"},
    {"(sqrt -1) == (sqrt -1)", "false", "OK"}, {"(sqrt -1) != (sqrt -1)", "true", "OK"},
    {"true && false", "false", "OK"}, {"true and true", "true", "OK"},
    {"false || false", "false", "OK"}, {"false or true", "true", "OK"},
    {"!true", "false", "OK"},  {"not false", "true", "OK"},
    {"finite 10", "true", "OK"}, {"finite exp 1000", "false", "OK"}, {"finite sqrt -1", "false", "OK"},
    // Both operands run first: the division fails although && is decided by false.
    {"false && (1 / 0 == 0)", "<null>", "DIV_ZERO"},
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(Builtins, DivisionByZero)
{
  // The row records DIV_ZERO and answers 0; the evaluation then fails.
  const TextCase cases[] = {
    {"1 / 0", "<null>", "DIV_ZERO"},      {"1 % 0", "<null>", "DIV_ZERO"},
    {"1 mod 0", "<null>", "DIV_ZERO"},    {"1 / -0", "<null>", "DIV_ZERO"},
    {"finite (10 / 0)", "<null>", "DIV_ZERO"}, // finite saw the 0
    {"(finite 10) / 0", "<null>", "TYPE"}, // no "/" takes a BOOL
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
  GameValue result;
  ScalarDivide(result, GlobalGameState, 1.0f, 0.0f);
  EXPECT_EQ(result.GetScalar(), 0.0f);
  ASSERT_TRUE(result.GetType() == GameScalar);
}

TEST_F(Builtins, RandomFollowsTheGenerator)
{
  GlobalRandom = RandomGenerator(3256);
  // States 305506961, 1475870198, 1715226103, 956644452 over 2^31.
  EXPECT_EQ(Eval("random 1").GetScalar(), 0.142262772f);
  EXPECT_EQ(Eval("random 10").GetScalar(), 6.87255621f);
  EXPECT_EQ(Eval("random 0").GetScalar(), 0.0f); // the generator still advances
  EXPECT_EQ(Eval("random 1").GetScalar(), 0.4454723f);
  EXPECT_EQ(GlobalRandom.GetState(), 956644452u);
}

TEST_F(Builtins, NilOperandsSkipTheRow)
{
  GameValue v = Eval("nil + 1");
  EXPECT_TRUE(v.IsNil());
  EXPECT_TRUE(v.GetType() == GameScalar);
  EXPECT_TRUE(Eval("count nil").GetType() == GameScalar);
  EXPECT_TRUE(Eval("nil").IsNil());
  EXPECT_TRUE(Eval("nil").GetType() == GameVoid);
  // Rows declared with the type they really answer.
  EXPECT_TRUE(GlobalGameState.FindNular("halt")->_callback->GetReturnType() == GameBool);
  EXPECT_TRUE(GlobalGameState.FindFunction("default")->_overloads[0]._callback->GetReturnType() == GameCode);
}

TEST_F(Builtins, Strings)
{
  const TextCase cases[] = {
    {"\"abc\" == \"ABC\"", "true", "OK"},
    {"\"abc\" != \"ABC\"", "false", "OK"},
    {"\"abc\" == \"abd\"", "false", "OK"},
    {"\"a\" + \"b\" + \"c\"", "\"abc\"", "OK"},
    {"toUpper \"abc\xC3\xA9\xC3\xB1\xCE\xB1\xD0\xB6z\"", "\"ABC\xC3\x89\xC3\x91\xCE\x91\xD0\x96Z\"", "OK"},
    {"toLower \"ABC\xC3\x89\xC3\x91\xCE\x91\xD0\x96Z\"", "\"abc\xC3\xA9\xC3\xB1\xCE\xB1\xD0\xB6z\"", "OK"},
    {"toUpper \"\"", "\"\"", "OK"},
    {"toLower \"\"", "\"\"", "OK"},
    {"toUpper \"x\xF0\x9F\x98\x80y\"", "\"X\xF0\x9F\x98\x80Y\"", "OK"}, // outside the basic plane: kept
    // Broken UTF-8 becomes U+FFFD, and nothing past the text is read.
    {"toUpper \"a\xFF\"", "\"A\xEF\xBF\xBD\"", "OK"},
    {"toUpper \"a\xC3\"", "\"A\xEF\xBF\xBD\"", "OK"},
    {"typeName \"x\"", "\"STRING\"", "OK"},
    {"typeName [1]", "\"ARRAY\"", "OK"},
    {"typeName true", "\"BOOL\"", "OK"},
    {"str (2 + 3)", "\"5\"", "OK"},
    {"str \"a\"", "\"\"a\"\"", "OK"},
    {"str [1, [true, \"x\"]]", "\"[1,[true,\"x\"]]\"", "OK"},
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(Builtins, CharacterCodes)
{
  struct Case
  {
    const char *script;
    std::vector<std::string> items;
  } cases[] = {
    {"toArray \"AB\"", {"65", "66"}},
    {"toArray \"\"", {}},
    {"toArray \"\xC3\xA9\"", {"233"}},
    {"toArray \"\xF0\x9F\x98\x80\"", {"55357", "56832"}}, // a surrogate pair
    // Ill-formed: a stray continuation byte, an overlong form (two parts), an
    // encoded surrogate (three parts), a sequence cut short by the quote.
    {"toArray \"\x80\"", {"65533"}},
    {"toArray \"\xC0\xAF\"", {"65533", "65533"}},
    {"toArray \"\xED\xA0\x80\"", {"65533", "65533", "65533"}},
    {"toArray \"\xE2\x82\"", {"65533"}},
    {"toArray \"\xE2\x82z\"", {"65533", "122"}},
    {"toArray \"\xF4\x90\x80\x80\"", {"65533", "65533", "65533", "65533"}}, // past U+10FFFF
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Items(Eval(c.script)), c.items);
  }

  const TextCase texts[] = {
    {"toString [65, 66]", "\"AB\"", "OK"},
    {"toString [65, 0, 66]", "\"A\"", "OK"},
    {"toString [65.5]", "\"B\"", "OK"}, // halves to even
    {"toString [64.5]", "\"@\"", "OK"},
    {"toString []", "\"\"", "OK"},
    {"toString [\"x\", 65, true]", "\"", "OK"}, // a text item reads 0 and ends the text
    {"toString [65601]", "\"A\"", "OK"},         // low 16 bits
    {"toString [55357, 56832]", "\"\xF0\x9F\x98\x80\"", "OK"},
    {"toString [55357]", "\"\xEF\xBF\xBD\"", "OK"}, // a lone surrogate
    {"toString toArray \"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\"", "\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\"", "OK"},
  };
  for (const TextCase &c : texts)
  {
    SCOPED_TRACE(c.script);
    std::string expected = c.text;
    if (expected == "\"") expected = "\"\"";
    EXPECT_EQ(std::string(Eval(c.script).GetText().Data()), expected);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(Builtins, ParseNumber)
{
  const NumberCase cases[] = {
    {"parseNumber \"0.125\"", 0.125f}, {"parseNumber \"12abc\"", 12.0f}, {"parseNumber \"abc\"", 0.0f},
    {"parseNumber \"0x10\"", 0.0f},    {"parseNumber \" -2.5e1\"", -25.0f}, {"parseNumber \"\"", 0.0f},
    {"parseNumber \"0.1\"", 0.1f},     {"parseNumber \"inf\"", 0.0f},     {"parseNumber \"1e39\"", INFINITY},
  };
  for (const NumberCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Eval(c.script).GetScalar(), c.value);
    EXPECT_EQ(Error(), "OK");
  }
}

TEST_F(Builtins, ArrayArithmeticAndAccess)
{
  const TextCase cases[] = {
    {"[0, 1, 2] + [1, 2, 3]", "[0,1,2,1,2,3]", "OK"},
    {"[0, 1, 2, 4, 0, 1, 2, 3, 4, 5] - [1, 2, 3]", "[0,4,0,4,5]", "OK"},
    {"[[1], \"a\", \"A\"] - [[1], \"a\"]", "[[1],\"A\"]", "OK"}, // arrays never equal; strings exactly
    {"[1, 2, 3] select 1", "2", "OK"},
    {"[1, 2, 3] select 3", "<null>", "OK"},
    {"[1, 2, 3] select 4", "<null>", "DIV_ZERO"},
    {"[1, 2, 3] select -1", "<null>", "DIV_ZERO"},
    {"[10, 20] select true", "20", "OK"},
    {"[10, 20] select false", "10", "OK"},
    {"[10, 20, 30] select 0.5", "10", "OK"}, // halves to even
    {"[10, 20, 30] select 1.5", "30", "OK"},
    {"[] select 0", "<null>", "OK"},
    {"count [0, 0, 1, 2]", "4", "OK"},
    {"count []", "0", "OK"},
    {"1 in [0, 1, 2]", "true", "OK"},
    {"3 in [0, 1, 2]", "false", "OK"},
    {"\"x\" in [\"X\", \"x\"]", "true", "OK"},
    {"\"x\" in [\"X\"]", "false", "OK"},
    {"[1] in [[1]]", "false", "OK"},
    {"true in [1]", "false", "OK"}, // the types differ
    {"[0, 1, 2] find 1", "1", "OK"},
    {"[0, 1, 2] find 5", "-1", "OK"},
    {"[[1], [2], 1] find 1", "2", "OK"},
    {"[[1], [2]] find [2]", "-1", "OK"},
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
}

TEST_F(Builtins, UnaryPlusCopiesNestedArrays)
{
  EXPECT_STREQ(Eval("a = [[1], 2]; b = +a; (b select 0) set [0, 5]; [a, b]").GetText(), "[[[1],2],[[5],2]]");
  EXPECT_EQ(Error(), "OK");
  // Without the copy both names share one array.
  EXPECT_STREQ(Eval("a = [[1], 2]; b = a; (b select 0) set [0, 5]; a").GetText(), "[[5],2]");
}

TEST_F(Builtins, SetAndResize)
{
  const TextCase cases[] = {
    {"a = [1]; a set [3, 7]; a", "[1,<null>,<null>,7]", "OK"},
    {"a = [1, 2]; a set [0, \"x\"]; a", "[\"x\",2]", "OK"},
    {"a = [1, 2]; a set [0.5, 9]; a", "[9,2]", "OK"},
    {"a = [1]; a set [0]; a", "<null>", "DIM"},
    {"a = [1]; a set [0, 1, 2]; a", "<null>", "DIM"},
    {"a = [1]; a set [\"0\", 1]; a", "<null>", "TYPE"},
    {"a = [1]; a set [true, 1]; a", "<null>", "TYPE"},
    {"a = [1]; a set [-1, 1]; a", "<null>", "DIV_ZERO"},
    {"a = [1, 2, 3]; a resize 0; a", "[]", "OK"},
    {"a = [1, 2, 3]; a resize 1; a", "[1]", "OK"},
    {"a = [1]; a resize 3; a", "[1,<null>,<null>]", "OK"},
    {"a = [1]; a resize -1; a", "<null>", "DIV_ZERO"},
    // Sizes past the item limit, which the rounding alone would wrap.
    {"a = [1]; a resize 5000000; a", "<null>", "VALUE_SIZE"},
    {"a = [1]; a set [5000000, 1]; a", "<null>", "VALUE_SIZE"},
    {"a = [1, 2]; a set a; a", "[1,2]", "OK"}, // the pair is a itself: a select 1 becomes 2
  };
  for (const TextCase &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(Error(), c.error);
  }
  // The errors leave the array as it was.
  Eval("a = [1]; a set [-1, 1]");
  EXPECT_STREQ(Eval("a").GetText(), "[1]");
}

TEST_F(Builtins, SetNeverMakesAnArrayHoldItself)
{
  LogCapture log;
  struct Case
  {
    const char *script;
    int count; // the size the array reached before the refusal
  } cases[] = {
    {"a = [1]; a set [0, a]", 1},
    {"a = [1]; a set [3, [[a]]]", 4},
    // a below 2^40 paths through 41 arrays
    {"a = [1]; x = [a]; for \"_i\" from 1 to 40 do { x = [x, x] }; a set [0, x]", 1},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    log.lines.clear();
    Eval(c.script);
    EXPECT_EQ(Error(), "DIM");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "Evaluator/express(1200) : Recursive array\n");
    EXPECT_EQ(Eval("count a").GetScalar(), float(c.count));
    EXPECT_STREQ(Eval("a select 0").GetText(), "1");
  }
  // Another array holding a is fine.
  EXPECT_STREQ(Eval("a = [1]; b = [0]; b set [0, a]; b").GetText(), "[[1]]");
  EXPECT_STREQ(Eval("x = []; for \"_i\" from 1 to 40 do { x = [x, x] }; a = []; a set [0, x]; count a").GetText(),
               "1");
  EXPECT_EQ(Error(), "OK");
}

TEST_F(Builtins, SupportInfo)
{
  struct Case
  {
    const char *mask;
    std::vector<std::string> entries;
  } cases[] = {
    {"b:select*", {"b:ARRAY select SCALAR", "b:ARRAY select BOOL"}},
    {"b:ARRAY select BOOL", {"b:ARRAY select BOOL"}},
    {"b:array SELECT bool", {"b:ARRAY select BOOL"}},
    {"b:in*", {"b:ANY in ARRAY"}},
    {"b:SetVariable*", {"b:NAMESPACE setvariable ARRAY"}},
    {"u:sin", {}},
    {"u:sin*", {"u:sin SCALAR"}},
    {"u:for*", {"u:for STRING", "u:for ARRAY"}},
    {"u:private*", {"u:private ARRAY,STRING"}}, // types in registration order
    {"u:isNil*", {"u:isnil STRING,CODE"}},
    {"u:+*", {"u:+ SCALAR", "u:+ ARRAY"}},
    {"n:pi", {"n:pi"}},
    {"n:PI*", {"n:pi"}},
    {"t:if", {"t:IF"}},
    {"t:SCALAR", {}}, // SCALAR's display name is a localisation key
    {"t:@str_eval_typescalar", {"t:SCALAR"}},
    {"x:y", {}},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.mask);
    GameValue result;
    SupportInfo(result, GlobalGameState, GameValue(c.mask));
    EXPECT_EQ(Items(result), c.entries);
    EXPECT_EQ(Error(), "OK");
  }
  for (const char *bad : {"b:", "ab", "b", "abc"})
  {
    SCOPED_TRACE(bad);
    std::string script = std::string("supportInfo \"") + bad + "\"";
    EXPECT_TRUE(Eval(script.c_str()).IsEmpty());
    EXPECT_EQ(Error(), "FOREIGN");
    EXPECT_STREQ(GlobalGameState.GetLastErrorText(), "STR_EVAL_FOREIGN");
    Clean();
  }
}

TEST_F(Builtins, SupportInfoListsEverything)
{
  // "*:*": every type and every nular, but no name of an operator or a
  // function matches the empty name.
  GameValue all = Eval("supportInfo \"*:*\"");
  std::vector<std::string> expected = {"t:SCALAR", "t:BOOL",  "t:ARRAY",     "t:STRING", "t:NOTHING",
                                       "t:NAMESPACE", "t:IF", "t:WHILE", "t:FOR", "t:SWITCH",
                                       "t:EXCEPTION", "t:WITH", "t:CODE"};
  std::vector<std::string> items = Items(all);
  ASSERT_EQ(items.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 13), expected);
  std::vector<std::string> nulars(items.begin() + 13, items.end());
  std::sort(nulars.begin(), nulars.end());
  EXPECT_EQ(nulars, (std::vector<std::string>{"n:false", "n:halt", "n:nil", "n:pi", "n:true"}));

  // The empty mask: types, then operators, functions and nulars, one entry a row.
  items = Items(Eval("supportInfo \"\""));
  ASSERT_EQ(items.size(), 13u + 49u + 56u + 5u);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 13), expected);
  for (size_t i = 13; i < items.size(); ++i)
  {
    const char *kind = i < 13 + 49 ? "b:" : i < 13 + 49 + 56 ? "u:" : "n:";
    EXPECT_EQ(items[i].substr(0, 2), kind) << items[i];
  }
  EXPECT_NE(std::find(items.begin(), items.end(), "b:ARRAY select BOOL"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "b:ANY call CODE"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "u:typename ANY"), items.end());
  EXPECT_EQ(Error(), "OK");
}

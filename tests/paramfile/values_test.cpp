/*
 * Reads, writes and copies single config values of the string, int, float and expression kinds,
 * and checks both the answer and the log text. Most values are built on their own, without a file;
 * text that is not a number is handed to the evaluator of the file set by SetFile, so the tests
 * attach a file and evaluator step by step and read again after each change. A Log collects what
 * is written while it lives, and is either scoped to one read or reset between steps.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "paramTestUtil.h"

namespace
{
// One text and what it gives as int, float and bool. The messages are separate because rounding is
// reported by GetInt alone: "1.5" gives 2 with a warning, but 1.5 silently as a float.
struct ReadCase
{
  const char *text;
  // Halves go to the even neighbour: 1.5 and 2.5 both give 2, 0.5 gives 0. Too large decimal text
  // stops at INT_MAX, while hex text keeps its low 32 bits, so 0x100000001 gives 1.
  int asInt;
  const char *intMessage; // "" when GetInt writes nothing
  // A db text is a level in decibels, 10^(n/20): db6 gives 10^0.3, about 1.99526, and db without a
  // number gives 1.
  float asFloat;
  const char *floatMessage;
  // Follows the int reading, not the float one: "0.5" is false because it rounds to 0.
  bool asBool;
};

// A string value without a file, read every way.
const ReadCase ReadCases[] = {
  {"0x1F", 31, "", 31.0f, "", true},
  {"1.5", 2, "Warning: rounding float value 1.5\n", 1.5f, "", true},
  {"2.5", 2, "Warning: rounding float value 2.5\n", 2.5f, "", true},
  {"0.5", 0, "Warning: rounding float value 0.5\n", 0.5f, "", false},
  {"-7", -7, "", -7.0f, "", true},
  {"0", 0, "", 0.0f, "", false},
  {"db6", 2, "Warning: rounding float value 1.99526\n", 1.99526f, "", true},
  {"db", 1, "Warning: rounding float value 1\n", 1.0f, "", true},
  {"dbx", 1, "invalid db value dbx\nWarning: rounding float value 1\n", 1.0f, "invalid db value dbx\n", true},
  {"1e3", 1000, "Warning: rounding float value 1000\n", 1000.0f, "", true},
  {"9999999999", INT_MAX, "", 1e10f, "", true},
  {"0x100000001", 1, "", 1.0f, "", true},
  {"abc", 0, "Cannot evaluate 'abc' - no file\n", 0.0f, "Cannot evaluate 'abc' - no file\n", false},
  {"inf", 0, "Cannot evaluate 'inf' - no file\n", 0.0f, "Cannot evaluate 'inf' - no file\n", false},
  {"0x1p3", 0, "Cannot evaluate '0x1p3' - no file\n", 0.0f, "Cannot evaluate '0x1p3' - no file\n", false},
  {"12 ", 0, "Cannot evaluate '12 ' - no file\n", 0.0f, "Cannot evaluate '12 ' - no file\n", false},
  {"", 0, "Cannot evaluate '' - no file\n", 0.0f, "Cannot evaluate '' - no file\n", false},
};
} // namespace

// Uses a fresh Log for each kind of read, so that a message of GetInt can't be taken for one of
// GetFloat.
TEST(Values, StringReadTable)
{
  for (const ReadCase &c : ReadCases)
  {
    ParamValueString v(RStringB("v"), RString(c.text));
    {
      Log log;
      EXPECT_EQ(v.GetInt(), c.asInt) << c.text;
      EXPECT_EQ(log.Text(), c.intMessage) << c.text;
    }
    {
      Log log;
      // The tolerance is relative, as db results are written here with six digits. For an expected
      // 0 it is 0 too, so those rows must match exactly.
      EXPECT_NEAR(v.GetFloat(), c.asFloat, 1e-5f * std::fabs(c.asFloat)) << c.text;
      EXPECT_EQ(log.Text(), c.floatMessage) << c.text;
    }
    Log log;
    EXPECT_EQ(v.GetBool(), c.asBool) << c.text;
    // The numeric reads above leave the stored text as it was, "0x1F" included.
    EXPECT_STREQ(v.GetValue().Data(), c.text);
    EXPECT_STREQ(v.GetValueRaw().Data(), c.text);
  }
}

TEST(Values, DefaultEvaluatorReadsZeroQuietly)
{
  ParamFile file;
  file.SetEvaluator(new Evaluator);
  ParamValueString v(RStringB("v"), RString("abc"));
  // Without this link the same text would log "Cannot evaluate 'abc' - no file", as in the table
  // above.
  v.SetFile(&file);
  Log log;
  EXPECT_EQ(v.GetFloat(), 0.0f);
  EXPECT_EQ(v.GetInt(), 0);
  EXPECT_TRUE(log.Empty());
  // A file without an evaluator reads 0 as well.
  file.SetEvaluator(nullptr);
  EXPECT_EQ(v.GetFloat(), 0.0f);
  EXPECT_TRUE(log.Empty());
}

TEST(Values, LocalisedStrings)
{
  struct Upper : LocalizeStringFunctions
  {
    // The brackets prove that the hook was called, and with the key stripped of its '$'.
    RString Localize(const char *key) override { return RString("<") + RString(key) + RString(">"); }
  } upper;
  ParamValueString v(RStringB("v"), RString("$STR_HELLO"));
  EXPECT_STREQ(v.GetValue().Data(), "STR_HELLO"); // the default hook gives the key back
  LocalizeStringFunctions *old = ParamLocalizeStringFunctionsHook;
  // Points the global hook at a local object, so it must be put back before the test returns. The
  // checks in between are EXPECTs, which don't leave the function early.
  ParamLocalizeStringFunctionsHook = &upper;
  EXPECT_STREQ(v.GetValue().Data(), "<STR_HELLO>");
  EXPECT_STREQ(v.GetValueString().Data(), "<STR_HELLO>");
  // The raw text skips localization and keeps the '$'.
  EXPECT_STREQ(v.GetValueRaw().Data(), "$STR_HELLO");
  ParamValueString lower(RStringB("w"), RString("$str_x"));
  EXPECT_STREQ(lower.GetValue().Data(), "$str_x"); // the prefix is case-sensitive
  ParamLocalizeStringFunctionsHook = old;
}

// Floats convert as in the string table: halves to even, so -2.5 gives -2, and bool from the
// rounded int, so 0.25 is false. Their text is the short form, "0.4" and not the nearest binary
// value.
TEST(Values, NumericKinds)
{
  struct Row
  {
    float value;
    int asInt;
    bool asBool;
    const char *text;
  } rows[] = {{0.5f, 0, false, "0.5"}, {0.4f, 0, false, "0.4"}, {0.6f, 1, true, "0.6"},
              {1.5f, 2, true, "1.5"},  {0.25f, 0, false, "0.25"}, {-2.5f, -2, true, "-2.5"},
              {1e-9f, 0, false, "1e-09"}};
  for (const Row &r : rows)
  {
    ParamValueFloat f(RStringB("f"), r.value);
    EXPECT_EQ(f.GetInt(), r.asInt) << r.value;
    EXPECT_EQ(f.GetBool(), r.asBool) << r.value;
    EXPECT_STREQ(f.GetValue().Data(), r.text);
    EXPECT_STREQ(f.GetValueRaw().Data(), r.text);
  }
  ParamValueInt i(RStringB("i"), 7);
  EXPECT_STREQ(i.GetValue().Data(), "7");
  EXPECT_EQ(i.GetFloat(), 7.0f);
  EXPECT_TRUE(i.GetBool());
  EXPECT_TRUE(i.IsIntValue());
  EXPECT_FALSE(i.IsTextValue());
}

TEST(Values, Writing)
{
  Log log;
  ParamValueString s(RStringB("s"), RString("x"));
  s.SetValue(1.5f);
  // A float stored in a string value gets six decimals, unlike the short text a float value gives
  // for itself.
  EXPECT_STREQ(s.GetValueRaw().Data(), "1.500000");
  s.SetValue(42);
  EXPECT_STREQ(s.GetValueRaw().Data(), "42");
  s.SetValue(RStringB("text"));
  EXPECT_STREQ(s.GetValueRaw().Data(), "text");
  EXPECT_TRUE(log.Empty());
  s.SetValue(INFINITY);
  // Infinity is replaced by 0 and reported; it does not reach the stored text.
  EXPECT_STREQ(s.GetValueRaw().Data(), "0");
  EXPECT_TRUE(log.Has("Setting invalid value inf\n"));

  log.Reset();
  ParamValueInt i(RStringB("i"), 7);
  i.SetValue(RStringB("x"));
  // Text written to an int or float value is refused: the old number stays and two lines are
  // logged.
  EXPECT_EQ(i.GetInt(), 7);
  EXPECT_EQ(log.Text(), "Int value set as string x\nParamFile/paramFile(474) : Int set as string\n");
  i.SetValue(2.5f);
  EXPECT_EQ(i.GetInt(), 2);

  log.Reset();
  ParamValueFloat f(RStringB("f"), 0.5f);
  f.SetValue(RStringB("y"));
  EXPECT_EQ(f.GetFloat(), 0.5f);
  EXPECT_EQ(log.Text(), "Float value set as string y\nParamFile/paramFile(433) : Float value set as string\n");
  f.SetValue(3);
  EXPECT_EQ(f.GetFloat(), 3.0f);
}

TEST(Values, CloneKeepsKindAndValue)
{
  ParamFile file;
  ParamValueString s(RStringB("s"), RString("abc"));
  s.SetFile(&file);
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<ParamEntry> copy(s.CloneValue());
  EXPECT_TRUE(copy->IsTextValue());
  EXPECT_STREQ(copy->GetName().Data(), "s");
  EXPECT_STREQ(copy->GetValueRaw().Data(), "abc");
  Log log;
  // Called for its log line; the number itself doesn't matter.
  copy->GetFloat(); // the file is not copied
  EXPECT_TRUE(log.Has("Cannot evaluate 'abc' - no file"));
  ParamValueFloat f(RStringB("f"), 2.0f);
  std::unique_ptr<ParamEntry> fc(f.CloneValue());
  EXPECT_TRUE(fc->IsFloatValue());
  EXPECT_EQ(fc->GetFloat(), 2.0f);
}

namespace
{
// Counts its calls and reads every text as its length.
struct CountingEvaluator : Evaluator
{
  // Counted separately, so that a context opened but not closed would show.
  int begins = 0, ends = 0;
  void BeginContext() override { ++begins; }
  void EndContext() override { ++ends; }
  // The added half makes rounding visible: "1+2" has 3 characters and gives 3.5, "abcd" gives 4.5.
  float EvaluateFloat(const char *text) override { return static_cast<float>(strlen(text)) + 0.5f; }
  RString EvaluateText(const char *text) override { return RString("=") + RString(text); }
};
} // namespace

TEST(Values, Expressions)
{
  ParamValueExpression e(RStringB("e"), RString("1+2"));
  EXPECT_TRUE(e.IsExpression());
  EXPECT_TRUE(e.IsTextValue());
  // Without a file, or with a file without an evaluator, an expression is its own text.
  Log log;
  EXPECT_STREQ(e.GetValue().Data(), "1+2");
  // Reads 0 without a message, whereas a plain string value without a file logs that it cannot
  // evaluate.
  EXPECT_EQ(e.GetFloat(), 0.0f);
  EXPECT_EQ(e.GetInt(), 0);
  ParamFile file;
  e.SetFile(&file);
  EXPECT_STREQ(e.GetValue().Data(), "1+2");
  EXPECT_STREQ(e.GetValueString().Data(), "1+2");
  EXPECT_TRUE(log.Empty());

  auto *evaluator = new CountingEvaluator;
  // The pointer is kept to read the counters after the file has the evaluator.
  file.SetEvaluator(evaluator);
  EXPECT_STREQ(e.GetValue().Data(), "=1+2");
  EXPECT_EQ(evaluator->begins, 1);
  EXPECT_EQ(evaluator->ends, 1);
  EXPECT_EQ(e.GetFloat(), 3.5f);
  EXPECT_EQ(e.GetInt(), 4); // 3.5 rounds to even
  EXPECT_TRUE(e.GetBool());
  EXPECT_EQ(evaluator->begins, 1); // numbers need no context
  EXPECT_STREQ(e.GetValueRaw().Data(), "1+2");

  // A string value that is not a number goes to the same evaluator.
  ParamValueString s(RStringB("s"), RString("abcd"));
  s.SetFile(&file);
  EXPECT_EQ(s.GetFloat(), 4.5f);
  // 4.5 goes to 4 as the even neighbour, just as 3.5 went to 4 above.
  EXPECT_EQ(s.GetInt(), 4);
}

TEST(Values, NotAValue)
{
  NamedFile file;
  ParamClassPtr a = file.AddClass("A");
  Log log;
  EXPECT_EQ(a->GetInt(), 0);
  EXPECT_EQ(log.Text(), "'cfg.cpp/A/' is not a value\n");
  log.Reset();
  EXPECT_FALSE(a->GetBool());
  EXPECT_EQ(a->GetFloat(), 0.0f);
  EXPECT_TRUE(a->GetValue().IsEmpty());
  a->SetValue(3);
  // One line each for GetBool, GetFloat, GetValue and SetValue: a class refuses the write as well
  // as the reads.
  EXPECT_EQ(log.lines.size(), 4u);
  file.Clear();
}

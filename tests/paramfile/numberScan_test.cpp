#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include "essentials/Strings/numberFormat.h"
#include "essentials/Strings/numberScan.h"
#include "paramTestUtil.h"

namespace
{
struct IntCase
{
  const char *text;
  bool ok;
  int value;
};

// Integers: base 10 with 32-bit saturation, or 0x hexadecimal that wraps.
const IntCase IntCases[] = {
  {"0", true, 0},
  {"-7", true, -7},
  {"+12", true, 12},
  {"  12", true, 12},        // leading blanks are read
  {"12 ", false, 0},         // trailing ones are not
  {"", false, 0},
  {" ", false, 0},
  {"-", false, 0},
  {"2147483647", true, INT_MAX},
  {"2147483648", true, INT_MAX},   // 64-bit texts saturate like a 32-bit long
  {"9999999999999", true, INT_MAX},
  {"-2147483648", true, INT_MIN},
  {"-9999999999", true, INT_MIN},
  {"0x1F", true, 31},
  {"0X1f", true, 31},
  {"0xFFFFFFFF", true, -1},
  {"0x100000001", true, 1},        // hexadecimal wraps to 32 bits
  {"0x", false, 0},
  {"0x1G", false, 0},
  {" 0x1F", false, 0},
  {"-0x1F", false, 0},
  {"0x1p3", false, 0},             // a hexadecimal float is not a number
  {"1.5", false, 0},
  {"1e3", false, 0},
  {"inf", false, 0},
  {"\xA0" "5", false, 0},          // 0xA0 is not a blank
};

struct FloatCase
{
  const char *text;
  bool ok;
  float value;
};

const FloatCase FloatCases[] = {
  {"1.5", true, 1.5f},
  {"-0.25", true, -0.25f},
  {".5", true, 0.5f},
  {"5.", true, 5.0f},
  {"1e3", true, 1000.0f},
  {"1E-2", true, 0.01f},
  {"  2", true, 2.0f},
  {"1e", false, 0.0f},      // an exponent without digits is not read, so text is left
  {"1e+", false, 0.0f},
  {".", false, 0.0f},
  {"", false, 0.0f},
  {"2 ", false, 0.0f},
  {"1,5", false, 0.0f},     // only '.' is a decimal point
  {"inf", false, 0.0f},     // no infinities or NaNs by name
  {"-inf", false, 0.0f},
  {"nan", false, 0.0f},
  {"infinity", false, 0.0f},
  {"0x1p3", false, 0.0f},   // no hexadecimal floats
  {"0x10", false, 0.0f},    // hexadecimal is read by ScanInt only
  {"1d5", false, 0.0f},
  {"9999999999", true, 1e10f},
  {"16777217", true, 16777216.0f}, // rounded to the nearest float
  {"1e-50", true, 0.0f},           // underflow gives 0
  {"db", true, 1.0f},
  {"db0", true, 1.0f},
  {"db20", true, 10.0f},
  {"db-20", true, 0.1f},
  {"dbx", true, 1.0f},             // logs "invalid db value"
  {"DB6", false, 0.0f},            // "db" is lower case only
};
} // namespace

TEST(NumberScan, IntTable)
{
  for (const IntCase &c : IntCases)
  {
    bool ok = !c.ok;
    int value = ScanInt(c.text, ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberScan, FloatTable)
{
  Log log;
  for (const FloatCase &c : FloatCases)
  {
    bool ok = !c.ok;
    float value = ScanFloat(c.text, ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-6f) << c.text;
  }
}

// A text is a config number when either scanner takes it; asking logs nothing.
TEST(NumberScan, ConfigNumbersAreWhatEitherScannerTakes)
{
  Log log;
  for (const IntCase &c : IntCases)
  {
    bool asFloat;
    ScanFloat(c.text, asFloat);
    EXPECT_EQ(IsConfigNumber(c.text), c.ok || asFloat) << c.text;
  }
  log.Reset();
  for (const FloatCase &c : FloatCases)
  {
    bool asInt;
    ScanInt(c.text, asInt);
    EXPECT_EQ(IsConfigNumber(c.text), c.ok || asInt) << c.text;
  }
  EXPECT_TRUE(log.Empty()) << log.Text();
  EXPECT_FALSE(IsConfigNumber(nullptr));
}

TEST(NumberScan, OverflowGivesInfinity)
{
  bool ok = false;
  EXPECT_EQ(ScanFloat("1e40", ok), INFINITY);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ScanFloat("-1e400", ok), -INFINITY);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ScanFloat("3.4028234e38", ok), FLT_MAX);
  EXPECT_EQ(DoubleToFloat(0x1.fffffefffffffp127), FLT_MAX); // just below the rounding point
  EXPECT_EQ(DoubleToFloat(0x1.ffffffp127), INFINITY);
}

TEST(NumberScan, DecibelMessages)
{
  Log log;
  bool ok;
  EXPECT_NEAR(ScanFloat("db6", ok), 1.99526f, 1e-5f);
  EXPECT_TRUE(log.Empty());
  ScanFloat("db", ok);
  EXPECT_TRUE(log.Empty());
  EXPECT_NEAR(ScanFloat("db6x", ok), 1.99526f, 1e-5f); // what was read still counts
  EXPECT_TRUE(log.Has("invalid db value db6x\n"));
}

TEST(NumberScan, PrefixLengths)
{
  int consumed;
  EXPECT_EQ(ScanLongPrefix("  -42abc", consumed), -42);
  EXPECT_EQ(consumed, 5);
  EXPECT_DOUBLE_EQ(ScanDoublePrefix("1.5e+2x", consumed), 150.0);
  EXPECT_EQ(consumed, 6);
  ScanDoublePrefix("1.5ex", consumed);
  EXPECT_EQ(consumed, 3);
  ScanDoublePrefix("-x", consumed);
  EXPECT_EQ(consumed, 0);
}

// Numbers keep '.' even when the program runs in a locale with a comma.
TEST(NumberScan, LocaleDoesNotMatter)
{
  const char *locales[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"};
  const char *set = nullptr;
  for (const char *l : locales)
    if ((set = setlocale(LC_NUMERIC, l))) break;
  // tools/install-deps.sh generates de_DE.UTF-8, so the check always runs.
  if (!set) FAIL() << "no locale with a decimal comma installed (run tools/install-deps.sh)";
  bool ok;
  EXPECT_FLOAT_EQ(ScanFloat("1.5", ok), 1.5f);
  EXPECT_TRUE(ok);
  ScanFloat("1,5", ok);
  EXPECT_FALSE(ok);
  EXPECT_STREQ(FormatCLocale(255, "%g", 0.25).Data(), "0.25");
  setlocale(LC_NUMERIC, "C");
}

// Macro expansion: arguments, stringising, pasting, __LINE__, recursion guard.
#include <gtest/gtest.h>
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Preprocesses short texts and compares the output byte by byte, blanks and line ends included.
// The table holds one macro rule per row and feeds a single parameterised test that also requires
// success. The tests after it build inputs too long for a table: words over the length limit,
// expansions that grow exponentially, calls nested 100000 deep and conditionals nested 200000
// deep, with smaller versions of the two macro inputs to show that the limits leave ordinary use
// alone.
struct ExpansionCase
{
  const char *what;
  const char *input;
  const char *expected;
};

void PrintTo(const ExpansionCase &c, std::ostream *os) { *os << c.what; }

const ExpansionCase expansionCases[] = {
  {"object-like", "#define A 1\nA+A\n", "\n1+1\n"},
  {"a macro mentioning itself writes its name", "#define X X+1\nX\n", "\nX+1\n"},
  {"mutual mention stops at the macro in progress", "#define A B\n#define B A\nA B\n", "\n\nA B\n"},
  {"nested parentheses and a quoted comma stay in one argument",
   "#define F(a,b) <a><b>\nF((1,2),\"3,4\")\n", "\n<(1,2)><\"3,4\">\n"},
  {"a nested call is one argument and is expanded before binding",
   "#define F(a,b) <a><b>\n#define G(x) [x]\nF(G((1,2)),3)\n", "\n\n<[(1,2)]><3>\n"},
  {"arguments keep their blanks", "#define F(a,b) <a><b>\nF( x , y )\n", "\n< x >< y >\n"},
  {"empty arguments", "#define F(a,b) [a|b]\nF(,)\n", "\n[|]\n"},
  {"pasting writes the parameters next to each other; blanks around ## stay",
   "#define P(a,b) a##b|a ## b\nP(x,y)\n", "\nxy|x  y\n"},
  {"stringising; a blank after # writes the blank and the text",
   "#define S(x) #x|# x\nS(hello)\nS( a b )\n", "\n\"hello\"| hello\n\" a b \"|  a b \n"},
  {"a call spread over lines keeps its newlines", "#define F(a,b) [a|b]\nF(1,\n2)\nz\n", "\n[1|\n2]\nz\n"},
  {"a macro without parameters leaves parentheses after it", "#define N() n\n#define M m\nN() M()\n",
   "\n\nn m()\n"},
  {"__LINE__ after continuations counts the physical line", "a \\\nb __LINE__\n__LINE__\n", "a b 2\n\n3\n"},
  {"__LINE__ before a continuation keeps its own line", "__LINE__\\\n __LINE__\n", "1 2\n\n"},
  {"__LINE__ in a body is the line of the use", "#define L __LINE__\n\nL\nL L\n", "\n\n3\n4 4\n"},
  {"__LINE__ in a body is the line where a call over lines began; in an argument its own",
   "#define F(a,b) __LINE__ a b\nF(__LINE__,\n__LINE__)\n", "\n2 2 \n3\n"},
  {"a parameter of an enclosing call is seen in a nested body", "#define G() y\n#define F(y) G()\nF(1)\n",
   "\n\n1\n"},
  {"arguments are expanded before they are bound", "#define A 1\n#define F(x) x x\nF(A)\n", "\n\n1 1\n"},
  {"redefining with parameters as plain makes a plain word", "#define F(x) [x]\n#define F f\nF(1)\n",
   "\n\nf(1)\n"},
  {"#undef removes a macro; a missing one is no error", "#define A 1\n#undef A\n#undef Q\nA\n", "\n\n\nA\n"},
  {"// and /* inside a quoted define body are text", "#define Q \"a//b /*c*/\" // note\nQ\n",
   "\n\"a//b /*c*/\" \n"},
  {"comments in a define body are removed, block comment newlines written",
   "#define C 1 /* x */ + 2\n#define D 3 /* y\n z */ 4\nC D\n", "\n\n\n1  + 2 3  4\n"},
  {"a tab after the name begins the body", "#define T\tx\nT\n", "\n\tx\n"},
  {"a blank before ( in a definition makes it object-like", "#define O (x) x\nO\n", "\n(x) x\n"},
  {"strings are not expanded, in the text or in a body", "#define A 1\n#define S \"A\" A\n\"A\" A S\n",
   "\n\n\"A\" 1 \"A\" 1\n"},
  {"comments inside a call are removed", "#define F(a,b) [a|b]\nF(1 /* c */, // d\n2)\n", "\n[1 | \n2]\n"},
  {"blanks between parameters", "#define F( a , b ) [a|b]\nF(1,2)\n", "\n[1|2]\n"},
  {"__LINE__ in an argument is expanded before stringising", "#define S(x) #x\nS(__LINE__)\n", "\n\"2\"\n"},
  {"macros inside a directive operand are not expanded", "#define A B\n#ifdef A\nyes\n#endif\n", "\n\nyes\n\n"},
  {"a number is no word: letters after digits start one", "#define e E\n1e+5 x1e e5\n", "\n1E+5 x1e e5\n"},
};

class PreprocExpansion : public testing::TestWithParam<ExpansionCase>
{
};

TEST_P(PreprocExpansion, Output)
{
  const ExpansionCase &c = GetParam();
  PreprocRun run = RunPreprocText(c.input);
  // Not fatal, so the output is compared as well. The log is read only when it has an entry.
  EXPECT_TRUE(run.ok) << c.what << (run.log.empty() ? "" : ": " + run.log.back());
  EXPECT_EQ(run.output, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, PreprocExpansion, testing::ValuesIn(expansionCases));
} // namespace

TEST(PreprocExpansionWords, AWordOfMoreThan127CharactersContinuesAsASecondToken)
{
  std::string first(127, 'w');
  // The last line is a run of 130 letters. Its first 127 are the long macro name and give Y; the
  // three left over are read as www and give Z, with no blank between.
  PreprocRun run = RunPreprocText("#define www Z\n#define " + first + " Y\n" + first + "www\n");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.output, "\n\nYZ\n");
}

TEST(PreprocExpansionLimits, ExponentialMacroStopsAtTheExpansionLimit)
{
  std::string text = "#define A0 xxxxxxxx\n";
  // Each macro names the one before it twice, so the length doubles plus one blank: A0 has 8
  // bytes, A1 17, A2 35, and An has 9 * 2^n - 1. A30 would need more than 9 * 10^9 bytes.
  for (int i = 1; i <= 30; ++i)
    text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  text += "A30\n";
  PreprocLimits limits;
  limits.maxExpansionBytes = 1 << 16;
  PreprocRun run = RunPreprocText(text, false, nullptr, limits);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, PPExpansionTooLarge);
  // Allows up to twice the limit, far below the full size; the exact point where the expansion
  // stops is left open.
  EXPECT_LE(run.output.size(), 2u << 16);
  // The same macros below the limit expand fully.
  PreprocRun small = RunPreprocText(text.substr(0, text.size() - 4) + "A10\n", false, nullptr, limits);
  EXPECT_TRUE(small.ok);
  // One newline for each of the 31 definitions, 9 * 1024 - 1 bytes for A10, and the newline after
  // it: 9247 in all.
  EXPECT_EQ(small.output.size(), 31u + 1024 * 9 - 1 + 1);
}

TEST(PreprocExpansionLimits, DeeplyNestedCallsStopAtTheDepthLimit)
{
  std::string call = "#define F(x) x\n";
  // Far beyond the limit of 256, so a preprocessor that recursed once per call without checking
  // the depth could exhaust the stack instead of returning an error.
  for (int i = 0; i < 100000; ++i) call += "F(";
  call += "1";
  for (int i = 0; i < 100000; ++i) call += ")";
  PreprocRun run = RunPreprocText(call + "\n");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, PPExpansionTooDeep);
  // Within the limit the same nesting works.
  std::string shallow = "#define F(x) x\n";
  // 200 is below 256; each F hands its argument on unchanged, so only the 1 is left.
  for (int i = 0; i < 200; ++i) shallow += "F(";
  shallow += "1";
  for (int i = 0; i < 200; ++i) shallow += ")";
  PreprocRun ok = RunPreprocText(shallow + "\n");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.output, "\n1\n");
}

TEST(PreprocConditionalNesting, DeepNestingNeedsNoRecursion)
{
  const int depth = 200000;
  std::string text;
  // U is never defined, so the #ifndef at level 0 is taken and the #ifdef at level 1 is not. All
  // deeper levels lie inside that skipped branch, but their #endif lines still have to be matched.
  for (int i = 0; i < depth; ++i) text += i % 2 ? "#ifdef U\n" : "#ifndef U\n";
  text += "x\n";
  for (int i = 0; i < depth; ++i) text += "#endif\n";
  PreprocRun run = RunPreprocText(text);
  EXPECT_TRUE(run.ok);
  // Skipped lines keep their line ends: 200000 openings, the x line and 200000 #endif lines make
  // 400001.
  EXPECT_EQ(CountLines(run.output), 2 * depth + 1);
  EXPECT_EQ(run.output.find('x'), std::string::npos); // every odd level is skipped
}

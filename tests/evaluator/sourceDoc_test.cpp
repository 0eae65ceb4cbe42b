/*
 * Checks the cursor that walks script text and reads numbers, identifiers, symbols, quoted strings
 * and code blocks while keeping a position, a line number and a file name. CursorOver puts a
 * cursor at the start of a text; a test then calls a reader and compares its result and where the
 * cursor ended. A #line directive changes the line and file that the cursor reports, so skipping
 * blanks and reading strings or blocks have to handle it too. Positions count characters from 0,
 * and lines start at 1.
 */
#include "engine/Evaluator/sourceDoc.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace
{
SourceDocPos CursorOver(const char *text, const char *file = "")
{
  return SourceDocPos(SourceDoc(file, text));
}
} // namespace

TEST(SourceDocPos, StartsAtLineOneWithTheDocumentsNames)
{
  SourceDocPos empty;
  EXPECT_EQ(empty._sourceLine, 1);
  EXPECT_EQ(empty._pos, 0);
  // At the end of the text Current gives 0, so an empty document reads as 0 at once.
  EXPECT_EQ(empty.Current(), 0);

  SourceDocPos pos = CursorOver("abc", "f.txt");
  EXPECT_STREQ(pos._sourceFile, "f.txt");
  EXPECT_EQ(pos.Current(), 'a');
  pos.Advance(2);
  EXPECT_EQ(pos.Current(), 'c');
  EXPECT_EQ(pos._sourceLine, 1);
}

TEST(SourceDocPos, NumberLiterals)
{
  struct Case
  {
    const char *text;
    bool ok;
    float value;
    // How far the cursor moves; 0 for a failed read, which must leave it where it was.
    int consumed;
  };
  // A number ends at the last character that can belong to it: 7e+2x takes four characters and
  // gives 700, while 1e takes just the 1, as its exponent has no digits. 0xFFFFFFFF is 4294967295,
  // which a float rounds to 4294967296, and 0x100000001 keeps its low 32 bits, 1. A decimal beyond
  // the float range still succeeds, as infinity.
  const Case cases[] = {
    {"0x1F", true, 31.0f, 4},
    {"$1f", true, 31.0f, 3},
    {"0X1F", true, 0.0f, 1}, // capital X is no hex prefix: decimal 0
    {"0x", false, 0.0f, 0},
    {"0xg", false, 0.0f, 0},
    {"$", false, 0.0f, 0},
    {"$z", false, 0.0f, 0},
    {"1e3", true, 1000.0f, 3},
    {".5", true, 0.5f, 2},
    {"2.25;", true, 2.25f, 4},
    {"1e", true, 1.0f, 1},
    {"7e+2x", true, 700.0f, 4},
    {"12abc", true, 12.0f, 2},
    {"0x1fz", true, 31.0f, 4},
    // Hexadecimal wraps as an unsigned 32-bit value.
    {"0xFFFFFFFF", true, 4294967296.0f, 10},
    {"0x100000001", true, 1.0f, 11},
    {"0x80000000", true, 2147483648.0f, 10},
    // No hexadecimal floats, infinities or NaNs from the decimal reader.
    {"inf", false, 0.0f, 0},
    {"nan", false, 0.0f, 0},
    {"0x1p3", true, 1.0f, 3},
    {"1e39", true, INFINITY, 4},
    {"abc", false, 0.0f, 0},
    {"", false, 0.0f, 0},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text);
    SourceDocPos pos = CursorOver(c.text);
    // A start value that no row expects, so a read that succeeds without storing a result is
    // noticed.
    float value = -99.0f;
    EXPECT_EQ(pos.ReadNumber(value), c.ok);
    EXPECT_EQ(pos._pos, c.consumed);
    if (c.ok)
    {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SourceDocPos, LineDirectives)
{
  struct Case
  {
    const char *text;
    bool consumed;
    int line;       // after the directive
    const char *file;
    int pos;
  };
  const Case cases[] = {
    {"#line 20 \"a.txt\"\nx", true, 20, "a.txt", 17},
    {"#line   7   \"b\" trailing words\ny", true, 7, "b", 31},
    {"#line\t3\t\"\"\n", true, 3, "", 11},
    {"#line \"a.txt\"\nx", false, 1, "orig", 0},      // no number
    {"#line 20 a.txt\nx", false, 1, "orig", 0},       // file name not quoted
    {"#line 20 \"a.txt\"", false, 1, "orig", 0},      // no newline after it
    {"#line 20 \"a.txt\n", false, 1, "orig", 0},      // no closing quote
    {"#line20 \"a\"\n", false, 1, "orig", 0},         // no blank after the word
    {"#LINE 20 \"a\"\n", false, 1, "orig", 0},        // case-sensitive
    {"#line 20\"a\"\n", false, 1, "orig", 0},         // no blank after the number
    {"#define x\n", false, 1, "orig", 0},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text);
    SourceDocPos pos = CursorOver(c.text, "orig");
    EXPECT_EQ(pos.ParseLineDirective(), c.consumed);
    EXPECT_EQ(pos._sourceLine, c.line);
    EXPECT_STREQ(pos._sourceFile, c.file);
    EXPECT_EQ(pos._pos, c.pos);
  }
}

TEST(SourceDocPos, SkipBlanksCountsNewlinesAndTakesDirectives)
{
  SourceDocPos pos = CursorOver("1\n#line 20 \"a.txt\"\n  ident", "orig");
  pos.Advance(1);
  pos.SkipBlanks();
  EXPECT_EQ(pos._sourceLine, 20);
  EXPECT_STREQ(pos._sourceFile, "a.txt");
  EXPECT_STREQ(pos.ReadIdentifier(), "ident");

  // Carriage returns do not count lines.
  SourceDocPos crlf = CursorOver(" \r\n\r\n\t\vx");
  crlf.SkipBlanks();
  EXPECT_EQ(crlf.Current(), 'x');
  EXPECT_EQ(crlf._sourceLine, 3);

  // A '#' that is no directive stops the skip on it.
  SourceDocPos hash = CursorOver("  \n #line x\n");
  hash.SkipBlanks();
  // Two blanks, the newline and one more blank precede the '#', which puts it at position 4.
  EXPECT_EQ(hash._pos, 4);
  EXPECT_EQ(hash._sourceLine, 2);

  // Bytes of 0x80 and above are not blank.
  SourceDocPos high = CursorOver(" \xA0x");
  high.SkipBlanks();
  EXPECT_EQ(high._pos, 1);
}

// A directive naming the last int line must not wrap when more newlines
// follow, whichever scanner counts them.
TEST(SourceDocPos, LineCountStopsAtTheIntLimit)
{
  // The number exceeds the int range, so the line is expected to be at INT32_MAX before a further
  // newline is met.
  const char *top = "#line 99999999999 \"f\"\n";
  // The joined text is a temporary that ends with this statement, so the cursor must not depend on
  // it afterwards.
  SourceDocPos blanks = CursorOver((std::string(top) + "\n\nx").c_str());
  blanks.SkipBlanks();
  EXPECT_EQ(blanks.Current(), 'x');
  EXPECT_EQ(blanks._sourceLine, INT32_MAX);

  SourceDocPos quoted = CursorOver((std::string(top) + "'a\nb'").c_str());
  quoted.SkipBlanks();
  RString text;
  ASSERT_TRUE(quoted.ReadString(text));
  EXPECT_EQ(quoted._sourceLine, INT32_MAX);

  SourceDocPos block = CursorOver((std::string(top) + "{\n\n}").c_str());
  block.SkipBlanks();
  // ReadCodeBlock expects the cursor just after the opening brace.
  block.Advance(1);
  ASSERT_TRUE(block.ReadCodeBlock(text));
  EXPECT_EQ(block._sourceLine, INT32_MAX);
}

TEST(SourceDocPos, IdentifiersAndSymbols)
{
  SourceDocPos pos = CursorOver("_ab9_c+1");
  EXPECT_STREQ(pos.ReadIdentifier(), "_ab9_c");
  // ReadIdentifier looks ahead without moving; the caller has to advance over the name itself.
  EXPECT_EQ(pos._pos, 0);
  EXPECT_STREQ(CursorOver("+x").ReadIdentifier(), "");

  // Room for two symbol characters and the terminating zero.
  char buffer[3];
  EXPECT_EQ(CursorOver(">=1").PeekSymbol(buffer, 2), 2);
  EXPECT_STREQ(buffer, ">=");
  // The blank is no symbol character, so one character comes back although two are allowed.
  EXPECT_EQ(CursorOver("- 1").PeekSymbol(buffer, 2), 1);
  EXPECT_STREQ(buffer, "-");
  EXPECT_EQ(CursorOver("!").PeekSymbol(buffer, 2), 1);
  EXPECT_STREQ(buffer, "!");
  EXPECT_EQ(CursorOver("").PeekSymbol(buffer, 2), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(SourceDocPos, QuotedStrings)
{
  struct Case
  {
    const char *text;
    bool ok;
    const char *result;
    int endPos;
    int line;
  };
  // A doubled quote of the kind that opened the string stands for one such quote, and the other
  // kind is plain text. The first row is six characters long with its quotes and gives three.
  // Newlines may occur inside a string and are counted.
  const Case cases[] = {
    {"\"a\"\"b\"", true, "a\"b", 6, 1},
    {"'a''b'", true, "a'b", 6, 1},
    {"\"\"", true, "", 2, 1},
    {"''", true, "", 2, 1},
    {"\"it's\" x", true, "it's", 6, 1},
    {"'say \"hi\"'", true, "say \"hi\"", 10, 1},
    {"\"two\nlines\"", true, "two\nlines", 11, 2},
    {"\"a#b\"", true, "a#b", 5, 1},
    {"\"a\n#line 9 \"f\"\nb\"", true, "a\nb", 17, 9}, // the directive is left out
    {"\"open", false, "", 0, 0},
    {"'open\"", false, "", 0, 0},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text);
    SourceDocPos pos = CursorOver(c.text);
    RString result;
    EXPECT_EQ(pos.ReadString(result), c.ok);
    // For a failed read neither result nor end position is compared; the zeros in those rows are
    // fillers.
    if (!c.ok) continue;
    EXPECT_STREQ(result, c.result);
    EXPECT_EQ(pos._pos, c.endPos);
    EXPECT_EQ(pos._sourceLine, c.line);
  }
}

TEST(SourceDocPos, CodeBlocks)
{
  struct Case
  {
    const char *text; // the cursor starts just after an opening brace
    bool ok;
    const char *result;
    int endPos;
    int line;
  };
  // The result is the raw text with quotes and inner braces kept; the closing brace is consumed
  // but left out. Braces inside quotes do not count, so the first row goes past the quoted brace
  // and the nested {b} and ends after 13 characters. A #line directive is dropped from the text,
  // but a '#' that starts none stays.
  const Case cases[] = {
    {"a = \"}\"; {b}} tail", true, "a = \"}\"; {b}", 13, 1},
    {"'{' + '}'}", true, "'{' + '}'", 10, 1},
    {"x\n{y\n}\n}", true, "x\n{y\n}\n", 8, 4},
    {"\"a\"\"}\"}", true, "\"a\"\"}\"", 7, 1},
    {"a\n#line 5 \"g\"\nb}", true, "a\nb", 16, 5},
    {"a # b}", true, "a # b", 6, 1},
    {"}", true, "", 1, 1},
    {"{a}", false, "", 0, 0},
    {"\"}", false, "", 0, 0},
    {"", false, "", 0, 0},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text);
    SourceDocPos pos = CursorOver(c.text);
    RString result;
    EXPECT_EQ(pos.ReadCodeBlock(result), c.ok);
    if (!c.ok) continue;
    EXPECT_STREQ(result, c.result);
    EXPECT_EQ(pos._pos, c.endPos);
    EXPECT_EQ(pos._sourceLine, c.line);
  }
}

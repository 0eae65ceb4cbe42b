// The part of a long script that the error lines of the procedural
// operations quote.
#include "img/Procedural/scriptQuote.h"
#include "img/Picture/picture.h"
#include "tests/procedural/proceduralTestUtil.h"
#include "tests/support/testSupport.h"

namespace
{
// The first n bytes of "0;1;2;3;...": no two windows of it are alike.
std::string Numbers(size_t n)
{
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += std::to_string(i) + ";";
  return s.substr(0, n);
}

// The UTF-8 bytes of code point c.
std::string Utf8(unsigned c)
{
  std::string s;
  if (c < 0x800) return s + char(0xC0 | c >> 6) + char(0x80 | (c & 0x3F));
  if (c < 0x10000) return s + char(0xE0 | c >> 12) + char(0x80 | (c >> 6 & 0x3F)) + char(0x80 | (c & 0x3F));
  return s + char(0xF0 | c >> 18) + char(0x80 | (c >> 12 & 0x3F)) + char(0x80 | (c >> 6 & 0x3F)) +
         char(0x80 | (c & 0x3F));
}
} // namespace

TEST(ScriptQuote, ShortScriptsStandWholeAndLongOnesAreCutAroundTheError)
{
  const std::string big = Numbers(2000);
  const std::string exact = Numbers(ScriptQuoteBytes);
  const size_t half = ScriptQuoteBytes / 2;
  struct Case
  {
    const char *what;
    const std::string &script;
    size_t position;
    std::string quote;
  };
  const Case cases[] = {
    {"short script, error inside", exact, 100, exact},
    {"short script, position past its end", exact, 5000, exact},
    {"error at the start", big, 0, big.substr(0, ScriptQuoteBytes) + "..."},
    {"error near the start", big, 40, big.substr(0, ScriptQuoteBytes) + "..."},
    {"error in the middle", big, 1000, "..." + big.substr(1000 - half, ScriptQuoteBytes) + "..."},
    {"error near the end", big, 1990, "..." + big.substr(2000 - ScriptQuoteBytes)},
    {"error at the end", big, 2000, "..." + big.substr(2000 - ScriptQuoteBytes)},
    {"position past the end", big, 1u << 30, "..." + big.substr(2000 - ScriptQuoteBytes)},
  };
  for (const Case &c : cases) EXPECT_EQ(QuoteScript(c.script, c.position), c.quote) << c.what;
  // One byte more than the whole quote is cut.
  EXPECT_EQ(QuoteScript(Numbers(ScriptQuoteBytes + 1), 0), Numbers(ScriptQuoteBytes) + "...");
}

// Scripts of distinct characters of 2, 3 and 4 bytes: wherever the error
// lies, even inside a character, the quote holds whole characters only and
// the character at the error.
TEST(ScriptQuote, CutsNeverSplitAUtf8Character)
{
  for (unsigned first : {0x100u, 0x800u, 0x10000u})
  {
    const size_t width = Utf8(first).size();
    std::string script;
    for (unsigned c = first; script.size() < 3000; ++c) script += Utf8(c);
    for (size_t position : {size_t(1), size_t(1501), size_t(1502), script.size() - 1})
    {
      const std::string quote = QuoteScript(script, position);
      const bool cutBefore = quote.compare(0, 3, "...") == 0;
      const bool cutAfter = quote.size() >= 3 && quote.compare(quote.size() - 3, 3, "...") == 0;
      const std::string body = quote.substr(cutBefore ? 3 : 0, quote.size() - (cutBefore ? 3 : 0) - (cutAfter ? 3 : 0));
      const size_t start = script.find(body);
      ASSERT_NE(start, std::string::npos) << width << " " << position;
      EXPECT_EQ(start % width, 0u) << width << " " << position;
      EXPECT_EQ(body.size() % width, 0u) << width << " " << position;
      EXPECT_LE(body.size(), ScriptQuoteBytes);
      EXPECT_GT(body.size(), ScriptQuoteBytes - 2 * width);
      EXPECT_EQ(cutBefore, start > 0);
      EXPECT_EQ(cutAfter, start + body.size() < script.size());
      // The character holding the error is quoted whole.
      const size_t character = position / width * width;
      EXPECT_LE(start, character) << width << " " << position;
      EXPECT_GE(start + body.size(), character + width) << width << " " << position;
    }
  }
}

using ScriptQuoteLine = PictureScriptTest;

// A failing script of many statements: its error line quotes the failing
// statement with the text around it, and the closing line of a run in which
// some pixels failed quotes the script's start.
TEST_F(ScriptQuoteLine, LongFailingScriptsAreQuotedAroundTheError)
{
  std::string filler;
  for (int i = 0; i < 20000; ++i) filler += "x=1;";
  const std::string failing = "r = color [1];";
  const std::string script = filler + failing + filler;
  Picture p;
  StderrCapture err;
  EXPECT_EQ(p.CreateProcedural(4, 4, script.c_str(), nullptr, nullptr), -1);
  const std::string line = err.Finish();
  const std::string head = "Error STR_EVAL_DIM in expression ...";
  ASSERT_EQ(line.substr(0, head.size()), head) << line.substr(0, 400);
  ASSERT_GE(line.size(), head.size() + 4);
  EXPECT_EQ(line.substr(line.size() - 4), "...\n");
  const std::string quoted = line.substr(head.size(), line.size() - head.size() - 4);
  EXPECT_LE(quoted.size(), ScriptQuoteBytes);
  EXPECT_NE(quoted.find(failing), std::string::npos) << quoted;
  EXPECT_NE(script.find(quoted), std::string::npos) << quoted;

  // Column 2 only fails: its line once, then the closing line.
  const std::string some = "g = 1; r = ([1, 1, \"x\", 1, 1] select ux) * 1; b = 1;" + filler;
  StderrCapture err2;
  EXPECT_EQ(p.CreateProcedural(4, 3, some.c_str(), nullptr, nullptr), 0);
  const std::string text = err2.Finish();
  const size_t end = text.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(0, end), "Error *: STR_EVAL_TYPE in expression " + some.substr(0, ScriptQuoteBytes) + "...")
    << text.substr(0, 400);
  EXPECT_EQ(text.substr(end + 1), "Errors in 3 pixels of expression " + some.substr(0, ScriptQuoteBytes) + "...\n")
    << text.substr(0, 400);
}

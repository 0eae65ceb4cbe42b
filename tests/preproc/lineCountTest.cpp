// Property: without includes the output has as many lines as the input.
#include <gtest/gtest.h>
#include <random>
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Random config-like text: words, numbers, strings over lines, comments,
// continuations, macros with and without parameters (each use on one line)
// and nested conditionals.
class ConfigTextGenerator
{
  // The standard fixes the output of mt19937 for a given seed, so the seed printed by a failing
  // test brings the same text back.
  std::mt19937 _rng;
  std::vector<std::string> _objects{"ONE", "TWO"};
  std::vector<std::pair<std::string, int>> _functions{{"F1", 1}, {"F2", 2}};
  std::vector<bool> _open; // per open conditional: its #else was written

  // Yields 0 to n - 1, so n must be above zero. The plain remainder gives the same choice with any
  // standard library, which a library distribution does not promise.
  int Pick(int n) { return static_cast<int>(_rng() % static_cast<unsigned>(n)); }

  // Calls itself for macro arguments. One pick in seven makes a call with one or two arguments, so
  // on average an atom leads to far fewer than one further atom and the nesting soon ends. No atom
  // holds a line end, which keeps a macro use on one line.
  std::string Atom()
  {
    switch (Pick(7))
    {
    case 0: return "value" + std::to_string(Pick(10));
    case 1: return std::to_string(Pick(1000));
    case 2: return _objects[Pick(static_cast<int>(_objects.size()))];
    case 3: return "\"text " + std::to_string(Pick(9)) + "\"";
    case 4:
    {
      auto &[name, n] = _functions[Pick(static_cast<int>(_functions.size()))];
      std::string call = name + "(";
      for (int i = 0; i < n; ++i) call += (i ? ", " : "") + Atom();
      return call + ")";
    }
    case 5: return "(" + std::to_string(Pick(5)) + ", x)";
    default: return "=";
    }
  }

  // Returns one piece of text without its final line end. Several pieces hold line ends of their
  // own, so a piece can cover two or three lines.
  std::string Line()
  {
    switch (Pick(16))
    {
    case 0: return "#define ONE 1 // one";
    case 1: return "#define F1(a) [a] /* c\n continued */";
    case 2: return "#define F2(a, b) a##b # a \\\n  b";
    case 3: return "#undef TWO";
    case 4: return "#define TWO ONE+ONE";
    case 5: _open.push_back(false); return Pick(2) ? "#ifdef ONE" : "#ifndef TWO";
    case 6:
      // With no conditional open, an #else or #endif would have no partner and the run would not
      // succeed.
      if (_open.empty()) return "plain";
      // Once the #else is written the flag is true and only #endif can follow, so a conditional
      // gets at most one #else.
      if (!_open.back() && Pick(2))
      {
        _open.back() = true;
        return "#else";
      }
      _open.pop_back();
      return "#endif";
    case 7: return "text = \"multi\n  line #define Z\n  string\";";
    case 8: return "/* block\n\n comment */ tail";
    case 9: return "  // a line comment \\\n  continued";
    case 10: return "continued \\\n line";
    case 11: return "";
    default:
    {
      std::string s = Pick(2) ? "  " : "";
      int n = 1 + Pick(4);
      for (int i = 0; i < n; ++i) s += Atom() + " ";
      return s + ";";
    }
    }
  }

public:
  explicit ConfigTextGenerator(unsigned seed) : _rng(seed) {}

  // Here lines counts pieces, not line ends: Text(60) usually gives more than 60 lines. The test
  // therefore compares with CountLines(text) and not with 60.
  std::string Text(int lines)
  {
    std::string s;
    for (int i = 0; i < lines; ++i) s += Line() + "\n";
    // Closes what the random pieces left open, which also leaves _open empty for another call.
    for (; !_open.empty(); _open.pop_back()) s += "#endif\n";
    return s;
  }
};
} // namespace

TEST(PreprocLineCount, OutputHasAsManyLinesAsInput)
{
  for (unsigned seed = 1; seed <= 200; ++seed)
  {
    ConfigTextGenerator gen(seed);
    std::string text = gen.Text(60);
    PreprocRun run = RunPreprocText(text);
    ASSERT_TRUE(run.ok) << "seed " << seed << ": " << (run.log.empty() ? "" : run.log[0]) << "\n" << text;
    ASSERT_EQ(CountLines(run.output), CountLines(text)) << "seed " << seed << "\n" << text << "\n---\n" << run.output;
  }
}

TEST(PreprocLineCount, AContinuationOnTheLastLineKeepsItsLine)
{
  // The input ends right after a continued line end, so there is no next line to join. Two line
  // ends go in and two come out; only the backslash is gone.
  PreprocRun run = RunPreprocText("a\nb \\\n");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.output, "a\nb \n");
}

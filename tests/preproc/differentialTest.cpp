// Differential test against GCC's C preprocessor on the features both share:
// object- and function-like macros, #ifdef/#ifndef/#else/#endif, #undef,
// comments and quoted includes. Outputs are compared token by token.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include "essentials/Strings/charTests.h"
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Feeds the same sources to the project's preprocessor and to the system's cpp and requires equal
// token lists, so differences in blanks and line ends do not count. One test builds 60 seeded
// source trees with a generator that remembers the macros it has defined, so that later bodies and
// text lines can use them; the other runs fixed sources. Both write their input into a temporary
// folder, run the two preprocessors there, and are skipped where cpp cannot be run.
bool HaveCpp() { return std::system("cpp --version >/dev/null 2>&1") == 0; }

// Words, numbers, string literals and single other characters; blanks and
// line ends separate tokens and are dropped.
std::vector<std::string> Tokens(const std::string &text)
{
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size())
  {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 32) { ++i; continue; }
    size_t j = i + 1;
    // A number takes the letters that follow it, but no sign: 1e+5 gives the three tokens 1e, +
    // and 5.
    if (IsAsciiAlnum(c) || c == '_')
      while (j < text.size() && (IsAsciiAlnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    else if (c == '"')
    {
      while (j < text.size() && text[j] != '"') ++j;
      // Takes the closing quote into the token; without one the token runs to the end of the text.
      if (j < text.size()) ++j;
    }
    tokens.push_back(text.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// Random sources in the common subset: every function-like macro is used
// with its arguments, no body ends in a function-like name, and parameter
// names belong to one macro only.
class SharedSubsetGenerator
{
  std::mt19937 _rng;
  // Names stay listed after Uses writes an #undef for them; a later use is then a plain word to
  // both preprocessors.
  std::vector<std::string> _objects;
  std::vector<std::pair<std::string, int>> _functions;
  // Counts on over all Definitions calls and both kinds of macro, so no macro is defined twice.
  int _names = 0;

  int Pick(int n) { return static_cast<int>(_rng() % static_cast<unsigned>(n)); }

  std::string Atom(const std::vector<std::string> &params, int depth)
  {
    // Only choices 4 and 5 recurse. Past depth 2 they can no longer be drawn, which ends the
    // recursion at depth 3.
    int choice = Pick(depth > 2 ? 4 : 7);
    if (choice == 0 && !params.empty()) return params[Pick(static_cast<int>(params.size()))];
    if (choice == 1) return std::to_string(Pick(100));
    if (choice == 2 && !_objects.empty()) return _objects[Pick(static_cast<int>(_objects.size()))];
    if (choice == 3) return "w" + std::to_string(Pick(5));
    if (choice == 4 && !_functions.empty())
    {
      // n is the macro's parameter count, so the call has exactly as many arguments; none is
      // empty, because Sequence yields at least one atom.
      auto [name, n] = _functions[Pick(static_cast<int>(_functions.size()))];
      std::string call = name + "(";
      for (int i = 0; i < n; ++i) call += (i ? ", " : "") + Sequence(params, depth + 1);
      return call + ")";
    }
    if (choice == 5) return "(" + Sequence(params, depth + 1) + ", " + Sequence(params, depth + 1) + ")";
    // The comma and the parenthesis are inside quotes, so they must neither split an argument nor
    // open a nested one.
    if (choice == 6) return "\"s, (\"";
    // Also reached when the drawn choice has nothing to pick from, such as choice 0 in a text
    // line, where params is empty.
    return "+";
  }

  std::string Sequence(const std::vector<std::string> &params, int depth)
  {
    std::string s = Atom(params, depth);
    for (int n = Pick(3); n > 0; --n) s += " " + std::string(Pick(2) ? "+ " : "* ") + Atom(params, depth);
    return s;
  }

public:
  explicit SharedSubsetGenerator(unsigned seed) : _rng(seed) {}

  std::string Definitions(int count)
  {
    std::string s;
    for (int i = 0; i < count; ++i)
    {
      int id = _names++;
      if (Pick(2))
      {
        std::string name = "OBJ" + std::to_string(id);
        s += "#define " + name + " " + Sequence({}, 0) + "\n";
        // Listed only after the body is built, so a body names just macros made before it and no
        // expansion can lead back to its own macro.
        _objects.push_back(name);
      }
      else
      {
        int n = 1 + Pick(3);
        std::vector<std::string> params;
        std::string name = "FN" + std::to_string(id), list;
        for (int p = 0; p < n; ++p)
        {
          // The id keeps names apart: p3_0 is the first parameter of FN3. The project's
          // preprocessor lets a nested body see the parameters of an enclosing call, which
          // standard C does not, so shared names would make the outputs differ.
          params.push_back("p" + std::to_string(id) + "_" + std::to_string(p));
          list += (p ? ", " : "") + params.back();
        }
        s += "#define " + name + "(" + list + ") " + Sequence(params, 0) + " // note\n";
        _functions.push_back({name, n});
      }
    }
    return s;
  }

  std::string Uses(int lines)
  {
    std::string s;
    for (int i = 0; i < lines; ++i)
    {
      switch (Pick(8))
      {
      case 0:
        s += std::string(Pick(2) ? "#ifdef " : "#ifndef ") + (Pick(2) && !_objects.empty() ? _objects[0] : "NOPE") +
             "\n" + Sequence({}, 0) + "\n#else\n" + Sequence({}, 0) + "\n#endif\n";
        break;
      case 1:
        if (!_objects.empty()) s += "#undef " + _objects[Pick(static_cast<int>(_objects.size()))] + "\n";
        break;
      case 2: s += "/* a comment */ " + Sequence({}, 0) + " // trailing\n"; break;
      default: s += Sequence({}, 0) + " ;\n"; break;
      }
    }
    return s;
  }
};
} // namespace

TEST(PreprocDifferential, SameTokensAsTheCPreprocessor)
{
  if (!HaveCpp()) GTEST_SKIP() << "cpp (GCC's C preprocessor) not found; differential test skipped";
  for (unsigned seed = 1; seed <= 60; ++seed)
  {
    SharedSubsetGenerator gen(seed);
    std::string header = gen.Definitions(4);
    std::string more = gen.Definitions(3);
    // The definitions before the #include can name macros of the two headers. That works because a
    // body is expanded where it is used, not where it is defined.
    std::string main = gen.Definitions(3) + "#include \"inc/defs.h\"\n" + gen.Definitions(2) + gen.Uses(12);
    TempDir dir;
    WriteTree(dir, {{"main.cpp", main}, {"inc/defs.h", header + "#include \"more.h\"\n"}, {"inc/more.h", more}});

    PreprocRun ours = RunPreprocFile(dir.File("main.cpp"));
    ASSERT_TRUE(ours.ok) << "seed " << seed << ": " << (ours.log.empty() ? "" : ours.log.back());
    // Keeps the comparison below from passing on nearly empty outputs.
    ASSERT_GT(Tokens(ours.output).size(), 10u) << "seed " << seed;

    // -P leaves out line markers and -undef the predefined macros, neither of which the other
    // output would match; -w silences warnings.
    std::string cmd = "cd '" + dir.Path() + "' && cpp -P -undef -nostdinc -w main.cpp -o cpp.out 2>cpp.err";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "seed " << seed;
    std::ifstream in(dir.File("cpp.out"));
    std::stringstream theirs;
    theirs << in.rdbuf();
    ASSERT_EQ(Tokens(ours.output), Tokens(theirs.str()))
      << "seed " << seed << "\n--- main.cpp\n" << main << "--- defs.h\n" << header << "--- more.h\n" << more
      << "--- ours\n" << ours.output << "--- cpp\n" << theirs.str();
  }
}

TEST(PreprocDifferential, HandPickedCases)
{
  if (!HaveCpp()) GTEST_SKIP() << "cpp (GCC's C preprocessor) not found; differential test skipped";
  // The last case traced: H(z) becomes G(z, z z), and the body "a b a" then gives z z z z. In the
  // second, X and Y each stop at their own name, giving X + 1 X + 1 * Y.
  const char *cases[] = {
    "#define A 1\n#define F(x, y) (x) * (y)\nF(A, F(2, 3)) F((1, 2), \"a,b\")\n",
    "#define X X + 1\n#define Y X * Y\nX Y\n",
    "#define E\n#ifdef E\n#ifndef E\nno\n#else\nyes E\n#endif\n#endif\n",
    "#define F(a) [a]\nF(\n1\n)\nafter\n",
    "#define G(a, b) a b a\n#define H(c) G(c, c c)\nH(z)\n",
  };
  for (const char *text : cases)
  {
    TempDir dir;
    WriteFileText(dir.File("main.cpp"), text);
    PreprocRun ours = RunPreprocFile(dir.File("main.cpp"));
    ASSERT_TRUE(ours.ok) << text;
    std::string cmd = "cd '" + dir.Path() + "' && cpp -P -undef -nostdinc -w main.cpp -o cpp.out 2>cpp.err";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << text;
    std::ifstream in(dir.File("cpp.out"));
    std::stringstream theirs;
    theirs << in.rdbuf();
    EXPECT_EQ(Tokens(ours.output), Tokens(theirs.str())) << text << "--- ours\n" << ours.output << "--- cpp\n" << theirs.str();
  }
}

// Scripts that use the core language beside the picture rows: the row
// counts after start-up, negative literals, arithmetic, errors in some
// pixels only, and the random sequence of a run compiled once.
#include "engine/Evaluator/coreTables.h"
#include "essentials/globalRandom.h"
#include "img/Procedural/pictureProcedural.h"
#include "img/Procedural/pictureScriptBuiltins.h"
#include "tests/procedural/proceduralTestUtil.h"
#include "tests/support/testSupport.h"
#include <set>

using WithCoreRows = PictureScriptTest;

namespace
{
// A name with several overloads has one table row for each, and the set folds them into one entry.
// The row counts below rely on this, since they add up a whole overload group for each name.
template <class Rows>
std::set<std::string> LowerNames(const Rows &rows)
{
  std::set<std::string> names;
  for (const auto &row : rows) names.insert(row._lowerName.Data());
  return names;
}
} // namespace

TEST_F(WithCoreRows, StartUpRowCounts)
{
  EXPECT_EQ(state.GetTypeList().Size(), 15);
  // Core and picture names go into the same set because a name such as "*" has rows from both
  // tables. Kept apart, its group would be added twice.
  std::set<std::string> functions = LowerNames(CoreFunctionTable());
  for (const GameFunction &row : PictureFunctionTable()) functions.insert(row._lowerName.Data());
  std::set<std::string> operators = LowerNames(CoreOperatorTable());
  for (const GameOperator &row : PictureOperatorTable()) operators.insert(row._lowerName.Data());
  int functionRows = 0, operatorRows = 0;
  // The lookup result is dereferenced at once, so each name in the tables must already be
  // registered, which SetUp has done for the picture rows.
  for (const std::string &name : functions) functionRows += state.FindFunction(name.c_str())->_overloads.Size();
  for (const std::string &name : operators) operatorRows += state.FindOperator(name.c_str())->_overloads.Size();
  EXPECT_EQ(functionRows, 62);
  EXPECT_EQ(operatorRows, 58);
  int nulars = 0;
  // Nulars are counted by name, one for each name that is found, not by overloads.
  for (const std::string &name : LowerNames(CoreNularTable())) nulars += state.FindNular(name.c_str()) != nullptr;
  EXPECT_EQ(nulars, 5);
  // The core "*" rows come first, the three picture rows last.
  const GameOperatorGroup *times = state.FindOperator("*");
  int n = times->_overloads.Size();
  // At least four rows are needed for the core row at index 0 to lie outside the last three, which
  // start at n - 3.
  ASSERT_GE(n, 4);
  EXPECT_TRUE(times->_overloads[0]._callback->GetReturnType() == GameScalar);
  for (int i = n - 3; i < n; ++i) EXPECT_TRUE(times->_overloads[i]._callback->GetReturnType() == GameColor);
}

TEST_F(WithCoreRows, ScriptsWithArithmetic)
{
  // Colours print as (red,green,blue;alpha). In the last case red is 0.5 * 2 - 1 = 0 and the other
  // channels are 1 * 2 - 1 = 1, so "*" binds tighter than "-" and intermediate values above 1 are
  // not clamped.
  struct Case
  {
    const char *script, *text;
  } cases[] = {
    {"3 * color [1, 1, 1, 1]", "(3,3,3;3)"},
    {"color [1, 1, 1, 1] / -2", "(-0.5,-0.5,-0.5;-0.5)"},
    {"2 * 3", "6"},
    {"color [0.5, 1, 1, 1] * 2 - color [1, 1, 1, 1]", "(0,1,1;1)"},
  };
  for (const auto &c : cases) EXPECT_EQ(Text(c.script), c.text) << c.script;
  // Red holds the column and green the row, so a pixel's colour tells its position. At 256 x 256
  // both just fit in a byte.
  Picture p = MakePicture(256, 256, [](int x, int y) { return 0xFF000000u | x << 16 | y << 8; });
  state.VarSet("src", GameValuePicExt(&p));
  // Position -1 is the first column or row, so the lookup must give pixel (0, 0), whose red and
  // green are both 0.
  PackedColor corner(GetColorArg(Eval("src pixel [-1, -1]")));
  EXPECT_EQ(corner.value, 0xFF000000u);
}

TEST_F(WithCoreRows, GeneratorArithmetic)
{
  // A negative channel ends as 0. A half gives 127.5, which rounds to 128 (0x80), and an alpha the
  // script never sets stays 0.
  struct Case
  {
    const char *script;
    uint32_t pixel;
  } cases[] = {
    {"r = -1", 0u},
    {"r = 0.25 * 2; a = 1 - 0", 0xFF800000u},
    {"g = (sin 90) * 0.5", 0x00008000u}, // degrees
  };
  for (const auto &c : cases)
  {
    Picture p;
    StderrCapture err;
    EXPECT_EQ(p.CreateProcedural(4, 4, c.script, nullptr, nullptr), 0) << c.script;
    EXPECT_EQ(err.Finish(), "") << c.script;
    EXPECT_EQ(PixelsOf(p), std::vector<uint32_t>(16, c.pixel)) << c.script;
  }
}

// A script that fails in column 2 only: the error line is written once and
// one closing line counts the failed pixels; the run goes on and returns 0.
TEST_F(WithCoreRows, ErrorsInSomePixels)
{
  // ux is the column number, so column 2 selects the text "x" and multiplying it by 1 is a type
  // error. The other columns select 1.
  const char *script = "g = 1; r = ([1, 1, \"x\", 1, 1] select ux) * 1; b = 1";
  Picture p;
  StderrCapture err;
  EXPECT_EQ(p.CreateProcedural(4, 3, script, nullptr, nullptr), 0);
  std::string text = err.Finish();
  std::string line = std::string("Error ");
  ASSERT_EQ(text.substr(0, 6), "Error ") << text;
  size_t end = text.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(end + 1), std::string("Errors in 3 pixels of expression ") + script + "\n") << text;
  // In column 2 green was set before the failing statement and is kept, while red and the later
  // blue stay 0. One such pixel in each of 3 rows gives the 3 in the closing line.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(p.GetPixel(x, y).value, x == 2 ? 0x0000FF00u : 0x00FFFFFFu) << x << "," << y;
}

TEST_F(WithCoreRows, CompiledOnceKeepsTheRandomSequence)
{
  const char *scripts[] = {
    "r = random 1; g = random 1; b = random 1; a = 1",
    "r=(sin (ux*7))*0.5+0.5; g=(cos (vy*5))*0.5+0.5; b=u*v; a=1",
    "g = 1; r = ([1, 1, \"x\", 1, 1] select ux) * random 1; b = 1",
    "r = random 1; x = [1] select 3; g = x * 2",
  };
  ProceduralOptions once, perPixel;
  perPixel.compileOnce = false;
  for (const char *script : scripts)
  {
    Picture a, b;
    // Both runs start from the same seed. Comparing the generator's state afterwards also catches
    // a difference in the draws that clamping or rounding hides in the pixels.
    GlobalRandom = RandomGenerator(12345);
    StderrCapture errA;
    int ra = a.CreateProcedural(6, 5, script, nullptr, nullptr, once);
    std::string ea = errA.Finish();
    uint32_t stateA = GlobalRandom.GetState();
    GlobalRandom = RandomGenerator(12345);
    StderrCapture errB;
    int rb = b.CreateProcedural(6, 5, script, nullptr, nullptr, perPixel);
    std::string eb = errB.Finish();
    EXPECT_EQ(ra, rb) << script;
    EXPECT_EQ(ea, eb) << script;
    EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << script;
    EXPECT_EQ(stateA, GlobalRandom.GetState()) << script;
  }
  // The second filter reads one column to the left and one row down. On 5 x 4 pixels du is 2/4 =
  // 0.5 and dv is 2/3, so border pixels ask for positions outside the picture.
  const char *filters[] = {"c = (src pixel [u,v])*0.5 + avg*0.5", "c = (src pixel [u - du, v + dv]) * random 2"};
  for (const char *script : filters)
  {
    // The filter writes into the picture it reads, so each run needs its own copy of the same
    // start pixels.
    auto make = [] { return MakePicture(5, 4, [](int x, int y) { return 0xFF000000u | (x * 50) << 16 | (y * 60) << 8; }); };
    Picture a = make(), b = make();
    GlobalRandom = RandomGenerator(99);
    StderrCapture errA;
    int ra = a.ApplyProceduralFilter(script, nullptr, nullptr, once);
    std::string ea = errA.Finish();
    uint32_t stateA = GlobalRandom.GetState();
    GlobalRandom = RandomGenerator(99);
    StderrCapture errB;
    int rb = b.ApplyProceduralFilter(script, nullptr, nullptr, perPixel);
    EXPECT_EQ(ra, rb) << script;
    EXPECT_EQ(ea, errB.Finish()) << script;
    EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << script;
    EXPECT_EQ(stateA, GlobalRandom.GetState()) << script;
  }
}

// Control structures: a block error fails the trial run; a loop that never
// ends runs out of the budget in bounded time and stops the whole operation.
TEST_F(WithCoreRows, ControlStructuresUnderTheBudget)
{
  // The first loop case would make 200 * 5000 = 1,000,000 passes, and only in column 2. Unlike the
  // type error in ErrorsInSomePixels, running out of budget there must give -1. The last two cases
  // double a value 40 times, which without a limit would reach 2^40 elements.
  struct Case
  {
    const char *script;
    const char *error; // part of the error line
  } cases[] = {
    {"r=1; if true then {g = (}", "Error "},
    // Each loop stays below its own pass limit; together they exceed the budget.
    {"if (ux == 2) then { for \"_i\" from 1 to 200 do { for \"_j\" from 1 to 5000 do { x = 1 } } }; r = 1",
     "INSTRUCTION_BUDGET"},
    // Few instructions that build ever larger values: the value-size limit
    // ends them.
    {"a = [1]; for \"_i\" from 1 to 40 do {a = a + a}; r = 1", "VALUE_SIZE"},
    {"s = \"a\"; for \"_i\" from 1 to 40 do {s = s + s}; r = 1", "VALUE_SIZE"},
  };
  for (const auto &c : cases)
  {
    Picture g;
    StderrCapture err;
    EXPECT_EQ(g.CreateProcedural(4, 4, c.script, nullptr, nullptr), -1) << c.script;
    std::string text = err.Finish();
    EXPECT_FALSE(g.HasPixels()) << c.script;
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    // The only newline is the last character, so a stopped operation writes a single line and no
    // closing count of failed pixels.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;

    Picture p = MakePicture(4, 4, [](int x, int y) { return 0xFF000000u | (x * 60) << 16 | (y * 60); });
    Picture before = p;
    StderrCapture err2;
    EXPECT_EQ(p.ApplyProceduralFilter(c.script, nullptr, nullptr), -1) << c.script;
    err2.Finish();
    // None of these scripts sets c, and a filter that succeeds without setting it leaves white
    // pixels. Unchanged pixels therefore show that no result was written.
    EXPECT_EQ(PixelsOf(p), PixelsOf(before)) << c.script;
  }
  // A 16-step loop inside "if" runs.
  Picture p;
  StderrCapture err;
  // u is at most 1, so the condition holds in every pixel. The sum of 1..16 is 136, which makes r
  // exactly 1.
  EXPECT_EQ(p.CreateProcedural(4, 4, "if (u < 2) then { s = 0; for \"_i\" from 1 to 16 do { s = s + _i }; r = s / 136 }", nullptr, nullptr), 0);
  EXPECT_EQ(err.Finish(), "");
  EXPECT_EQ(p.GetPixel(3, 3).value, 0x00FF0000u);
}

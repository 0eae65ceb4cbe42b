// The procedural generator and the per-pixel filter.
#include "img/Procedural/pictureProcedural.h"
#include "essentials/appFrame.h"
#include "tests/procedural/proceduralTestUtil.h"
#include "tests/support/testSupport.h"

using Procedural = PictureScriptTest;

namespace
{
struct Filtered
{
  int result;
  std::string errors;
};

Filtered Filter(Picture &p, const char *script, const ProceduralOptions &options = ProceduralOptions())
{
  StderrCapture err;
  int result = p.ApplyProceduralFilter(script, nullptr, nullptr, options);
  return {result, err.Finish()};
}

// Red, green, blue and alpha of a 4 x 4 generator run for u, v, ux and vy.
// u across a row is -1, -1/3, 1/3, 1, so 0, 0, 85, 255 as a channel.
constexpr uint32_t Position[4] = {0, 0, 85, 255};
} // namespace

TEST_F(Procedural, GeneratorPixels)
{
  struct Case
  {
    const char *script;
    uint32_t pixel;
  } cases[] = {
    {"r=1;\r\ng=1;\r\nb=1;\r\na=1;", 0xFFFFFFFFu},
    {"", 0x00000000u},
    {"x = 1", 0x00000000u},
    {"r = 0.5", 0x00800000u}, // 127.5 rounds to the even 128
    {"r = 2", 0x00FF0000u},
    {"r = 16449", 0x00FF0000u}, // clamped before it is rounded
    {"g = 0.2; a = 1", 0xFF003300u},
    {"b = color [1, 1, 1, 1]", 0x00000000u},
  };
  for (const auto &c : cases)
  {
    Generated g = Generate(4, 4, c.script);
    EXPECT_EQ(g.result, 0) << c.script;
    EXPECT_EQ(g.errors, "") << c.script;
    EXPECT_EQ(PixelsOf(g.picture), std::vector<uint32_t>(16, c.pixel)) << c.script;
    EXPECT_STREQ(g.picture.GetProcedural().Data(), c.script);
    EXPECT_EQ(g.picture.GetFormat(), TexFormARGB8888);
    EXPECT_EQ(g.picture.GetAverageColorRaw().value, g.picture.CalcAverageColor().value);
  }
}

TEST_F(Procedural, PerPixelPositions)
{
  Generated g = Generate(4, 4, "r = u; g = v; b = ux; a = vy");
  ASSERT_EQ(g.result, 0) << g.errors;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
    {
      uint32_t expected = (y ? 0xFFu : 0u) << 24 | Position[x] << 16 | Position[y] << 8 | (x ? 0xFFu : 0u);
      EXPECT_EQ(g.picture.GetPixel(x, y).value, expected) << x << "," << y;
    }
  float expectedU[4] = {-1.0f, -1.0f / 3, 1.0f / 3, 1.0f};
  for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(PixelPosition(x, 4), expectedU[x]);
  EXPECT_EQ(PixelPosition(0, 256), -1.0f);
  EXPECT_EQ(PixelPosition(255, 256), 1.0f);
}

TEST_F(Procedural, FilterPixels)
{
  // A picture whose maximum colour is not white: the filter works on the
  // expanded colours and leaves the maximum white.
  auto make = [] {
    Picture p = MakePicture(4, 3, [](int x, int y) { return 0xFF000000u | (x * 60) << 16 | (y * 100) << 8 | 200; });
    p.SetMaxColor(PackedColor(0xFF808080u));
    return p;
  };
  Picture expanded = make();
  expanded.ApplyMaxColor();
  const std::vector<uint32_t> identity = PixelsOf(expanded);
  struct Case
  {
    const char *script;
    std::vector<uint32_t> pixels;
  } cases[] = {
    {"c = src pixel [u, v]", identity},
    {"x = 1", std::vector<uint32_t>(12, 0xFFFFFFFFu)},
    {"c = 0.2", std::vector<uint32_t>(12, 0x33333333u)},
    {"c = u", {0, 0, 0x55555555u, 0xFFFFFFFFu, 0, 0, 0x55555555u, 0xFFFFFFFFu, 0, 0, 0x55555555u, 0xFFFFFFFFu}},
    // Past the last column reads the last column (row 1 is v = 0 of 3 rows).
    {"c = src pixel [40000, 0]", std::vector<uint32_t>(12, identity[7])},
    {"c = avg", std::vector<uint32_t>(12, PackedColor(expanded.ComputeAverageColor()).value)},
  };
  for (const auto &c : cases)
  {
    Picture p = make();
    Filtered f = Filter(p, c.script);
    EXPECT_EQ(f.result, 0) << c.script;
    EXPECT_EQ(f.errors, "") << c.script;
    EXPECT_EQ(PixelsOf(p), c.pixels) << c.script;
    EXPECT_EQ(p.GetMaxColorRaw().value, 0xFFFFFFFFu) << c.script;
    EXPECT_EQ(p.GetAverageColorRaw().value, p.CalcAverageColor().value) << c.script;
  }
}

TEST_F(Procedural, FilterStepsAndStatistics)
{
  // du on a 256-wide picture is 2/255: as a channel 2/255 * 255 = 2.
  Picture wide = MakePicture(256, 2, [](int, int) { return 0xFF102030u; });
  Filtered f = Filter(wide, "c = du");
  ASSERT_EQ(f.result, 0) << f.errors;
  EXPECT_EQ(wide.GetPixel(17, 1).value, 0x02020202u);
  // dv of 2 rows is 2.
  f = Filter(wide, "c = dv");
  EXPECT_EQ(wide.GetPixel(0, 0).value, 0xFFFFFFFFu);
  // min and max are the extreme channels over the pixels: red 10 or 210,
  // green 0 or 50, blue 0, alpha 255.
  auto make = [] { return MakePicture(2, 2, [](int x, int y) { return 0xFF000000u | (x * 200 + 10) << 16 | (y * 50) << 8; }); };
  Picture p = make(), q = make();
  ASSERT_EQ(Filter(p, "c = max").result, 0);
  EXPECT_EQ(PixelsOf(p), std::vector<uint32_t>(4, 0xFFD23200u));
  ASSERT_EQ(Filter(q, "c = min").result, 0);
  EXPECT_EQ(PixelsOf(q), std::vector<uint32_t>(4, 0xFF0A0000u));
}

TEST_F(Procedural, TrialRunFailures)
{
  struct Case
  {
    const char *script;
    const char *error;
  } cases[] = {
    {"_t = 1; r = 1", "STR_EVAL_NAMESPACE"},
    {"r = _t", "STR_EVAL_NAMESPACE"},
    {"r = color [1, 1]", "STR_EVAL_DIM"},
    {"r = 1 swizzle 2", nullptr},
    {"r = (", nullptr},
  };
  for (const auto &c : cases)
  {
    Generated g = Generate(4, 4, c.script);
    EXPECT_EQ(g.result, -1) << c.script;
    EXPECT_EQ(g.picture.Width(), 0) << c.script;
    EXPECT_FALSE(g.picture.HasPixels()) << c.script;
    // One line: the error text and the whole script.
    std::string tail = std::string(" in expression ") + c.script + "\n";
    ASSERT_GE(g.errors.size(), tail.size()) << c.script;
    EXPECT_EQ(g.errors.substr(0, 6), "Error ") << g.errors;
    EXPECT_EQ(g.errors.substr(g.errors.size() - tail.size()), tail) << g.errors;
    if (c.error) { EXPECT_EQ(g.errors, std::string("Error ") + c.error + tail); }

    // The filter changes nothing but the expansion of the maximum colour.
    Picture p = MakePicture(3, 3, [](int x, int y) { return 0xFF000000u | (x * 80) << 16 | (y * 80); });
    p.SetMaxColor(PackedColor(0xFF80FF80u));
    Picture expanded = p;
    expanded.ApplyMaxColor();
    Filtered f = Filter(p, c.script);
    EXPECT_EQ(f.result, -1) << c.script;
    EXPECT_EQ(f.errors, g.errors) << c.script;
    EXPECT_EQ(PixelsOf(p), PixelsOf(expanded)) << c.script;
  }
}

// An error whose text comes back empty still fails the run, and its line
// names the error by its code.
TEST_F(Procedural, AnErrorWithoutATextFails)
{
  struct NoTexts : LocalizeStringFunctions
  {
    RString Localize(const char *) override { return RString(); }
  } noTexts;
  LocalizeStringFunctions *old = LocalizeStringFunctionsHook;
  LocalizeStringFunctionsHook = &noTexts;
  Generated g = Generate(4, 4, "r = color [1, 1]");
  Picture p = MakePicture(2, 2, [](int, int) { return 0xFF204060u; });
  Picture expanded = p;
  expanded.ApplyMaxColor();
  Filtered f = Filter(p, "c = color [1, 1]");
  LocalizeStringFunctionsHook = old;
  EXPECT_EQ(g.result, -1);
  EXPECT_FALSE(g.picture.HasPixels());
  EXPECT_EQ(g.errors, "Error DIM in expression r = color [1, 1]\n");
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(f.errors, "Error DIM in expression c = color [1, 1]\n");
  EXPECT_EQ(PixelsOf(p), PixelsOf(expanded));
}

TEST_F(Procedural, SizesThatAreRefused)
{
  struct Case
  {
    int w, h;
  } cases[] = {{1, 4}, {4, 1}, {0, 0}, {-4, 4}, {65536, 65536}, {2147483647, 2}};
  for (const auto &c : cases)
  {
    Generated g = Generate(c.w, c.h, "r = 1");
    EXPECT_EQ(g.result, -1) << c.w << "x" << c.h;
    EXPECT_FALSE(g.picture.HasPixels());
    EXPECT_NE(g.errors.find("not supported"), std::string::npos) << g.errors;
  }
  Picture thin = MakePicture(1, 5, [](int, int) { return 0xFF00FF00u; });
  Filtered f = Filter(thin, "c = 0");
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(PixelsOf(thin), std::vector<uint32_t>(5, 0xFF00FF00u));
  Picture none;
  EXPECT_EQ(Filter(none, "c = 0").result, -1);
}

TEST_F(Procedural, BudgetStopsTheOperation)
{
  ProceduralOptions small;
  small.budget = 3;
  const char *script = "r=1;g=1;b=1;a=1";
  Generated g = Generate(4, 4, script, small);
  EXPECT_EQ(g.result, -1);
  EXPECT_FALSE(g.picture.HasPixels());
  EXPECT_EQ(g.errors, std::string("Error STR_EVAL_INSTRUCTION_BUDGET in expression ") + script + "\n");

  Picture p = MakePicture(3, 3, [](int x, int y) { return 0xFF000000u | (x * 80) << 16 | (y * 80); });
  p.SetMaxColor(PackedColor(0xFF80FF80u));
  Picture expanded = p;
  expanded.ApplyMaxColor();
  Filtered f = Filter(p, "c = 0; c = 1; c = 0.5", small);
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(PixelsOf(p), PixelsOf(expanded));
  EXPECT_NE(f.errors.find("INSTRUCTION_BUDGET"), std::string::npos);
  // The budget holds per pixel: enough for one pixel is enough for all.
  ProceduralOptions enough;
  enough.budget = 20;
  EXPECT_EQ(Generate(8, 8, script, enough).result, 0);
}

// Each pixel's run holds at most the operation's memory budget: a script
// whose values take about 96 MB fails in the trial run under the default
// budget, in the generator and the filter alike, and is drawn under a
// larger one.
TEST_F(Procedural, MemoryBudgetBoundsEachPixelsRun)
{
  ASSERT_LT(DefaultPixelMemoryBudget, 96LL << 20);
  const char *script = "big = []; big resize 3999999; c1 = big + [1]; c2 = big + [2]; r = 1; a = 1; c = 1";
  const std::string error = std::string("Error STR_EVAL_VALUE_SIZE in expression ") + script + "\n";
  Generated g = Generate(2, 2, script);
  EXPECT_EQ(g.result, -1);
  EXPECT_FALSE(g.picture.HasPixels());
  EXPECT_EQ(g.errors, error);
  Picture p = MakePicture(2, 2, [](int, int) { return 0xFF000000u; });
  Filtered f = Filter(p, script);
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(f.errors, error);
  EXPECT_EQ(PixelsOf(p), std::vector<uint32_t>(4, 0xFF000000u));

  ProceduralOptions larger;
  larger.memoryBudget = 256LL << 20;
  g = Generate(2, 2, script, larger);
  EXPECT_EQ(g.result, 0) << g.errors;
  EXPECT_EQ(PixelsOf(g.picture), std::vector<uint32_t>(4, 0xFFFF0000u));
  // The engine's own budget is back afterwards.
  EXPECT_EQ(state.GetMemoryBudget(), DefaultMemoryBudget);
}

// Recursion whose frames read many names far up: 1,000 locals of a call,
// all read 1,500 calls further in, at 2 frames a call. Finding a name costs
// no memory, however far up it lies, so the run stays well within the
// default budget, compiled once or for every pixel.
TEST_F(Procedural, NamesReadFarUpCostNoMemory)
{
  std::string script = "0 call { ";
  std::string sum;
  for (int i = 0; i < 1000; ++i)
  {
    script += "_v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    sum += (i ? " + _v" : "_v") + std::to_string(i);
  }
  // The sum of 0..999 is 499500: r is 1.
  script += "f = { if (_this > 0) then { (_this - 1) call f } else { " + sum + " } }; r = (1500 call f) / 499500; a = 1 }";
  for (bool once : {true, false})
  {
    SCOPED_TRACE(once ? "compiled once" : "compiled per pixel");
    ProceduralOptions options;
    options.compileOnce = once;
    Generated g = Generate(2, 2, script.c_str(), options);
    EXPECT_EQ(g.result, 0) << g.errors.substr(0, 200);
    EXPECT_EQ(PixelsOf(g.picture), std::vector<uint32_t>(4, 0xFFFF0000u));
  }
}

// The engine's first use in a process is a per-pixel run whose budget is far
// too small for the core language (some 300 KB): the core is registered
// outside it, the run fails with VALUE_SIZE as its own memory runs out, and
// the next run, with the default budget, has the whole language, the
// picture rows with it.
TEST_F(Procedural, AFirstRunOutOfMemorySpoilsNoLaterRun)
{
  const char *script = "c = color [1, 0, 0, 1]; r = 1; a = 1; g = 2 - 1";
  ExpectZeroInFreshProcess(
    [&] {
      ProceduralOptions tiny;
      tiny.memoryBudget = 1 << 10;
      Generated g = Generate(2, 2, script, tiny);
      if (g.result != -1 || g.picture.HasPixels()) return 1;
      if (g.errors != std::string("Error STR_EVAL_VALUE_SIZE in expression ") + script + "\n") return 2;
      g = Generate(2, 2, script);
      if (g.result != 0 || g.errors != "") return 3;
      return PixelsOf(g.picture) == std::vector<uint32_t>(4, 0xFFFFFF00u) ? 0 : 4;
    },
    "first run within 1 KiB");
}

TEST_F(Procedural, ProgressAfterEveryRow)
{
  std::vector<std::pair<int, int>> rows;
  auto record = [](int row, int count, void *context) {
    static_cast<std::vector<std::pair<int, int>> *>(context)->push_back({row, count});
  };
  Picture g;
  ASSERT_EQ(g.CreateProcedural(3, 4, "r = 1", record, &rows), 0);
  std::vector<std::pair<int, int>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
  EXPECT_EQ(rows, expected);
  rows.clear();
  Picture p = MakePicture(5, 2, [](int, int) { return 0xFFFFFFFFu; });
  ASSERT_EQ(p.ApplyProceduralFilter("c = 0", record, &rows), 0);
  expected = {{0, 2}, {1, 2}};
  EXPECT_EQ(rows, expected);
}

TEST_F(Procedural, NoPictureValueOutlivesTheRun)
{
  Picture p = MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
  ASSERT_EQ(p.ApplyProceduralFilter("c = src pixel [u, v]; keep = src", nullptr, nullptr), 0);
  EXPECT_TRUE(GetPictureArg(state.VarGet("src")) == nullptr);
  EXPECT_TRUE(GetPictureArg(state.VarGet("keep")) == nullptr);
}

TEST_F(Procedural, EvaluatePixelScriptSetsTheVariables)
{
  Picture src = MakePicture(5, 3, [](int, int) { return 0xFFFFFFFFu; });
  PictureColorStats stats;
  stats._average = ColorP(0.25f, 0.5f, 0.75f, 1);
  StderrCapture err;
  EXPECT_EQ(EvaluatePixelScript(&stats, "w = avg", 0.5f, -0.5f, 3, 2, &src), 0);
  EXPECT_EQ(state.VarGet("u").GetScalar(), 0.5f);
  EXPECT_EQ(state.VarGet("v").GetScalar(), -0.5f);
  EXPECT_EQ(state.VarGet("ux").GetScalar(), 3.0f);
  EXPECT_EQ(state.VarGet("vy").GetScalar(), 2.0f);
  EXPECT_EQ(state.VarGet("du").GetScalar(), 0.5f);
  EXPECT_EQ(state.VarGet("dv").GetScalar(), 1.0f);
  EXPECT_STREQ(state.VarGet("w").GetText().Data(), "(0.25,0.5,0.75;1)");
  EXPECT_EQ(GetPictureArg(state.VarGet("src")), &src);
  // Without a source only the four positions exist.
  EXPECT_EQ(EvaluatePixelScript(nullptr, nullptr, 0, 0, 0, 0, nullptr), 0);
  EXPECT_TRUE(state.VarGet("avg").IsEmpty() || state.VarGet("avg").IsNil());
  EXPECT_EQ(EvaluatePixelScript(nullptr, "r = (", 0, 0, 0, 0, nullptr), 1);
  std::string text = err.Finish();
  EXPECT_EQ(text.find("Error "), 0u) << text;
  EXPECT_NE(text.find(" in expression r = (\n"), std::string::npos) << text;
}

// Compiling once per operation gives what compiling for every pixel gives:
// the pixels and every byte written on standard error.
TEST_F(Procedural, CompiledOnceEqualsCompiledPerPixel)
{
  const char *generators[] = {
    "r=1;\r\ng=1;\r\nb=1;\r\na=1;", "", "r = u; g = v; b = ux; a = vy", "r = 2", "_t = 1", "r = (",
    "r = color [1, 1]", "r = red (color [u, v, 0, 1] * 0.5 + color [0.25, 0, 0, 0])",
    "color = 1; r = color", "u = 0.5; r = u",
  };
  const char *filters[] = {
    "c = src pixel [u, v]", "c = (src pixel [u, v]) * 0.5 + avg * 0.5", "x = 1", "c = src pixel [u]",
    "c = src pixel [u, v] swizzle \"bgr\"", "src = 0; c = src", "avg = 2; c = avg / 4",
  };
  ProceduralOptions once, perPixel;
  perPixel.compileOnce = false;
  for (const char *script : generators)
  {
    Generated a = Generate(5, 4, script, once), b = Generate(5, 4, script, perPixel);
    EXPECT_EQ(a.result, b.result) << script;
    EXPECT_EQ(a.errors, b.errors) << script;
    EXPECT_EQ(PixelsOf(a.picture), PixelsOf(b.picture)) << script;
  }
  for (const char *script : filters)
  {
    auto make = [] { return MakePicture(5, 4, [](int x, int y) { return 0xC0000000u | (x * 50) << 16 | (y * 60) << 8 | 9; }); };
    Picture pa = make(), pb = make();
    Filtered a = Filter(pa, script, once), b = Filter(pb, script, perPixel);
    EXPECT_EQ(a.result, b.result) << script;
    EXPECT_EQ(a.errors, b.errors) << script;
    EXPECT_EQ(PixelsOf(pa), PixelsOf(pb)) << script;
  }
}

// A pixel's own compile holds its copy of the script and the code, literals
// and all, through its run; the code compiled once stands for them in every
// run's memory budget. A 2 MB text in the script, held as script, as literal
// and as the run's copy of it, does not fit in 5 MiB either way and fits in
// 8 MiB either way.
TEST_F(Procedural, CompiledCodeCountsInEachPixelsMemoryBudget)
{
  const std::string script = "s = \"" + std::string(2 << 20, 'a') + "\"; t = s + \"b\"; r = 1; a = 1";
  for (long long budget : {5LL << 20, 8LL << 20})
  {
    ProceduralOptions once, perPixel;
    once.memoryBudget = perPixel.memoryBudget = budget;
    perPixel.compileOnce = false;
    Generated a = Generate(2, 2, script.c_str(), once), b = Generate(2, 2, script.c_str(), perPixel);
    EXPECT_EQ(a.result, budget < (6LL << 20) ? -1 : 0) << budget;
    EXPECT_EQ(b.result, a.result) << budget;
    EXPECT_TRUE(a.errors == b.errors) << budget;
  }
}

// The least memory budget a script runs in is the same whether it is
// compiled once or for every pixel: the code compiled once is charged to
// each run as the pixel's own compile would hold it.
TEST_F(Procedural, LeastBudgetIsTheSameCompiledOnceOrPerPixel)
{
  const std::string longText = "s = \"" + std::string(5000, 'a') + "\"; r = count toArray s";
  const std::string manyStatements = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "x = x + 1; ";
    return text + "r = x";
  }();
  const std::string scripts[] = {
    "r = 1",
    "r = u; g = v; b = ux / 3; a = 1",
    "f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; r = 10 call f",
    "a = []; for \"_i\" from 0 to 200 do {a set [_i, [_i, \"t\"]]}; r = count a",
    "n = 0; {n = n + _x} forEach [1, 2, 3]; r = n; g = {_x > 1} count [1, 2, 3]",
    "r = call compile \"1 + 2\"; b = [1, [2, [3]]] select 1 select 0",
    "try {throw 5} catch {r = _exception}; a = if (r == 5) then {1} else {0}",
    longText,
    manyStatements,
  };
  // The least budget at which the 2 x 2 generator succeeds, to a byte.
  auto least = [](const std::string &script, bool once) {
    long long low = 0, high = 64LL << 20; // fails at low, succeeds at high
    ProceduralOptions options;
    options.compileOnce = once;
    while (high - low > 1)
    {
      const long long mid = low + (high - low) / 2;
      options.memoryBudget = mid;
      Generate(2, 2, script.c_str(), options).result == 0 ? high = mid : low = mid;
    }
    return high;
  };
  for (const std::string &script : scripts)
  {
    const long long once = least(script, true);
    EXPECT_LT(once, 64LL << 20) << script.substr(0, 80);
    EXPECT_EQ(least(script, false), once) << script.substr(0, 80);
  }
}

// Each pixel's run starts from the per-pixel variables alone, with their
// values for that pixel: what a script created or changed in one pixel is
// gone in the next, also after a pixel that made the namespace grow.
TEST_F(Procedural, EveryPixelStartsAfresh)
{
  struct Case
  {
    const char *script;
    uint32_t pixel[4]; // columns 0..3 of every row
  } cases[] = {
    // "keep" exists only in the pixels of column 1, which make it.
    {"if (ux == 1) then { keep = 1 }; r = if (isNil \"keep\") then {1} else {0}; a = 1",
     {0xFFFF0000u, 0xFF000000u, 0xFFFF0000u, 0xFFFF0000u}},
    // Per-pixel variables that a pixel changed have their own values in the next.
    {"r = ux / 3; ux = \"s\"; u = 7; a = 1",
     {0xFF000000u, 0xFF550000u, 0xFFAA0000u, 0xFFFF0000u}},
    // A per-pixel variable given a constant takes the next pixel's position,
    // and the constant stays 0.25 (63.75 rounds to 64).
    {"r = u; u = 0.25; g = u; a = 1", {0xFF004000u, 0xFF004000u, 0xFF554000u, 0xFFFF4000u}},
    // Column 2 makes 300 globals; the next pixel has none of them.
    {"if (ux == 2) then { for \"_k\" from 0 to 299 do { call compile (\"w\" + str _k + \" = 1\") } }; "
     "r = if (isNil \"w7\") then {1} else {0}; b = ux / 3; a = 1",
     {0xFFFF0000u, 0xFFFF0055u, 0xFF0000AAu, 0xFFFF00FFu}},
  };
  for (const Case &c : cases)
  {
    Generated g = Generate(4, 3, c.script);
    ASSERT_EQ(g.result, 0) << c.script << g.errors;
    EXPECT_EQ(g.errors, "") << c.script;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(g.picture.GetPixel(x, y).value, c.pixel[x]) << c.script << " at " << x << "," << y;
  }
  // The filter's source variables come back in every pixel too.
  Picture p = MakePicture(3, 2, [](int x, int y) { return 0xFF000000u | (x * 100) << 16 | (y * 200) << 8; });
  Picture before = p;
  ASSERT_EQ(Filter(p, "c = src pixel [u, v]; src = 0; u = 5; du = \"x\"").result, 0);
  EXPECT_EQ(PixelsOf(p), PixelsOf(before));
  Picture q = MakePicture(3, 2, [](int, int) { return 0xFF336699u; });
  ASSERT_EQ(Filter(q, "c = avg; avg = 0; max = 0").result, 0);
  EXPECT_EQ(PixelsOf(q), std::vector<uint32_t>(6, 0xFF336699u));
}

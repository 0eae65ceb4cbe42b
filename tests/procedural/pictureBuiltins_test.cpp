// The picture and colour functions and operators, run through the engine.
#include "img/Procedural/pictureScriptBuiltins.h"
#include "tests/procedural/proceduralTestUtil.h"
#include <cmath>

using PictureBuiltins = PictureScriptTest;

namespace
{
// One script with the text of its result and the error name it leaves. A failed script gives the
// empty value, so the error name is what tells it from a script that gives the empty value without
// an error.
struct TextCase
{
  const char *script;
  const char *text;  // "<null>" for the empty value
  const char *error; // error name after the run
};

// Values the scripts cannot write as literals.
void SetHelpers(GameState &state)
{
  state.VarSet("m1", GameValue(-1.0f));
  state.VarSet("m2", GameValue(-2.0f));
  state.VarSet("t", GameValue(true));
  state.VarSet("nan", GameValue(std::nanf("")));
}
} // namespace

// Colours are not clamped while a script computes: 0.8 + 0.5 stays 1.3, and alpha is computed like
// the other channels. A zero divisor is replaced by a tiny one, 1e-10, so 1 / 0 gives 1e+10 and 2
// / 0 gives 2e+10. In the last case swizzle runs first and spreads the alpha of 1, which is then
// doubled; with "*" first the string would be multiplied.
TEST_F(PictureBuiltins, ColourFunctionsAndArithmetic)
{
  const TextCase cases[] = {
    {"color [1, 0.5, 0, 1]", "(1,0.5,0;1)", "OK"},
    {"color [1, 0.5, 0]", "<null>", "DIM"},
    {"color [1, 0.5, 0, 1, 1]", "<null>", "DIM"},
    {"color [1, 0.5, 0, t]", "<null>", "TYPE"},
    {"color [\"1\", 0.5, 0, 1]", "<null>", "TYPE"},
    {"red color [1, 0.5, 0, 0.25]", "1", "OK"},
    {"green color [1, 0.5, 0, 0.25]", "0.5", "OK"},
    {"blue color [1, 0.5, 0, 0.25]", "0", "OK"},
    {"alpha color [1, 0.5, 0, 0.25]", "0.25", "OK"},
    {"color [1, 1, 1, 1] * 0.5", "(0.5,0.5,0.5;0.5)", "OK"},
    {"0.5 * color [1, 1, 1, 1]", "(0.5,0.5,0.5;0.5)", "OK"},
    {"3 * color [1, 1, 1, 1]", "(3,3,3;3)", "OK"},
    {"color [1, 0.5, 2, 1] * color [0.5, 0.5, 0.5, 0]", "(0.5,0.25,1;0)", "OK"},
    {"color [0.8, 0.8, 0.8, 1] + color [0.5, 0.5, 0.5, 1]", "(1.3,1.3,1.3;2)", "OK"},
    {"color [0.5, 0.5, 0.5, 1] - color [0.75, 0, 0.5, 1]", "(-0.25,0.5,0;0)", "OK"},
    // The divisor floor keeps the divisor's sign.
    {"color [1, 1, 1, 1] / 0", "(1e+10,1e+10,1e+10;1e+10)", "OK"},
    {"color [1, 1, 1, 1] / m2", "(-0.5,-0.5,-0.5;-0.5)", "OK"},
    {"color [1, 1, 1, 1] / 4", "(0.25,0.25,0.25;0.25)", "OK"},
    {"color [1, 2, 3, 1] / color [2, 0, 0.5, 1]", "(0.5,2e+10,6;1)", "OK"},
    // pixel and swizzle bind before "*".
    {"color [0.5, 0.25, 1, 1] swizzle \"a\" * 2", "(2,2,2;2)", "OK"},
  };
  for (const TextCase &c : cases)
  {
    SetHelpers(state);
    EXPECT_EQ(Text(c.script), c.text) << c.script;
    // Read after Text, since it is Text that runs the script whose error is wanted.
    EXPECT_EQ(Error(), c.error) << c.script;
  }
}

// The selector names the source of r, g, b and a in turn. If it is shorter than four, its last
// letter repeats: "bgr" reads as b, g, r, r. Letters past the fourth are ignored, case does not
// matter, and x, y, z, w mean r, g, b, a. "0" gives 0, while "1" and the unknown letter q give 1,
// so "q0" becomes 1, 0, 0, 0. An empty selector leaves the colour as it is.
TEST_F(PictureBuiltins, Swizzle)
{
  const ColorP c(0.1f, 0.2f, 0.3f, 0.4f);
  struct Case
  {
    const char *text;
    ColorP expected;
  } cases[] = {
    {"bgra", ColorP(0.3f, 0.2f, 0.1f, 0.4f)},
    {"rgb0", ColorP(0.1f, 0.2f, 0.3f, 0)},
    {"1", ColorP(1, 1, 1, 1)},
    {"", c},
    {"BGRA", ColorP(0.3f, 0.2f, 0.1f, 0.4f)},
    {"bgr", ColorP(0.3f, 0.2f, 0.1f, 0.1f)},
    {"r", ColorP(0.1f, 0.1f, 0.1f, 0.1f)},
    {"wzyx", ColorP(0.4f, 0.3f, 0.2f, 0.1f)},
    {"argbq", ColorP(0.4f, 0.1f, 0.2f, 0.3f)},
    {"q0", ColorP(1, 0, 0, 0)},
  };
  for (const auto &k : cases)
  {
    ColorP got = SwizzleColor(c, k.text);
    // Exact comparison of floats is right here, because a swizzle copies channels and does not
    // compute them.
    EXPECT_EQ(got.r, k.expected.r) << k.text;
    EXPECT_EQ(got.g, k.expected.g) << k.text;
    EXPECT_EQ(got.b, k.expected.b) << k.text;
    EXPECT_EQ(got.a, k.expected.a) << k.text;
  }
  // The same through the operator.
  EXPECT_EQ(Text("color [0.1, 0.2, 0.3, 0.4] swizzle \"bgr\""), "(0.3,0.2,0.1;0.1)");
}

TEST_F(PictureBuiltins, PixelSamplesByNormalisedCoordinates)
{
  // Red holds the column, green the row.
  Picture p = MakePicture(256, 256, [](int x, int y) { return 0xFF000000u | x << 16 | y << 8; });
  // One column wide, so u has no effect, and the constant red of 7 is what the table expects as x.
  // With three rows, v = 0 hits the middle row 1 and v = 1 the last row 2.
  Picture narrow = MakePicture(1, 3, [](int, int y) { return 0xFF000000u | 7 << 16 | y << 8; });
  // Here x and y are the red and green bytes expected back. Coordinates run from -1 at the first
  // pixel to 1 at the last, with 0 at pixel 128 of 256. Values outside stop at the edge and do not
  // wrap, even 40000, and a NaN picks pixel 0 on its own axis without touching the other.
  struct Case
  {
    Picture *picture;
    const char *uv;
    int x, y;
  } cases[] = {
    {&p, "[m1, m1]", 0, 0},       {&p, "[1, 1]", 255, 255},   {&p, "[0, 0]", 128, 128},
    {&p, "[5, 0]", 255, 128},     {&p, "[40000, 0]", 255, 128}, {&p, "[m2, 1]", 0, 255},
    {&p, "[nan, 0]", 0, 128},     {&p, "[0, nan]", 128, 0},   {&narrow, "[1, 0]", 7, 1},
    {&narrow, "[m1, 1]", 7, 2},
  };
  for (const Case &c : cases)
  {
    SetHelpers(state);
    state.VarSet("src", GameValuePicExt(c.picture));
    std::string script = std::string("src pixel ") + c.uv;
    GameValue got = Eval(script.c_str());
    EXPECT_EQ(Error(), "OK") << script;
    // Checked first because GetColorArg also returns a colour, white, for values that are none.
    ASSERT_TRUE(got.GetType() == GameColor) << script;
    // Packing turns the channels back into the bytes MakePicture wrote, so they can be compared as
    // whole numbers.
    PackedColor packed(GetColorArg(got));
    EXPECT_EQ(packed.R8(), c.x) << script;
    EXPECT_EQ(packed.G8(), c.y) << script;
  }
}

TEST_F(PictureBuiltins, PixelAndAverageFailures)
{
  Picture p = MakePicture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
  // Never given a size, so it has no pixel to sample; the result is the empty value without an
  // error, as for a null picture.
  Picture empty;
  // A wrong element count gives DIM and an element that is not a number gives TYPE. Both need a
  // picture: "none pixel [0]" has a wrong count as well but ends with OK.
  const TextCase cases[] = {
    {"src pixel [0, 0, 0]", "<null>", "DIM"},
    {"src pixel [0]", "<null>", "DIM"},
    {"src pixel [\"0\", 0]", "<null>", "TYPE"},
    {"src pixel [0, t]", "<null>", "TYPE"},
    // No picture: the empty value, and the array is not looked at.
    {"none pixel [0, 0]", "<null>", "OK"},
    {"none pixel [0]", "<null>", "OK"},
    {"averageColor none", "<null>", "OK"},
    {"empty pixel [0, 0]", "<null>", "OK"},
  };
  for (const TextCase &c : cases)
  {
    SetHelpers(state);
    state.VarSet("src", GameValuePicExt(&p));
    // The cast gives the null the type of a picture pointer, so the variable holds a picture value
    // with no picture in it and is not an unset variable.
    state.VarSet("none", GameValuePicExt(static_cast<Picture *>(nullptr)));
    state.VarSet("empty", GameValuePicExt(&empty));
    EXPECT_EQ(Text(c.script), c.text) << c.script;
    EXPECT_EQ(Error(), c.error) << c.script;
  }
}

TEST_F(PictureBuiltins, AverageColorIsScaledByTheMaximum)
{
  Picture p = MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
  // The packed value is in the order alpha, red, green, blue: 80, FF, 33, 66. With a white maximum
  // the scale is 1, so the average comes back unchanged.
  p.SetAverageColor(PackedColor(0x80FF3366u));
  p.SetMaxColor(PackedWhite);
  state.VarSet("src", GameValuePicExt(&p));
  GameValue got = Eval("averageColor src");
  ASSERT_TRUE(got.GetType() == GameColor);
  ColorP c = GetColorArg(got);
  EXPECT_EQ(c.r, 1.0f);
  // Each byte times the single-precision 1/255.
  const float k = 1.0f / 255.0f;
  // The constant has to be the same float the conversion uses. Dividing 0x33 by 255 directly could
  // differ in the last bit and fail the exact comparison.
  EXPECT_EQ(c.g, 0x33 * k);
  EXPECT_EQ(c.b, 0x66 * k);
  EXPECT_EQ(c.a, 0x80 * k);
}

TEST_F(PictureBuiltins, RowsBehindTheCoreRows)
{
  struct Case
  {
    const char *name;
    int priority;
    // The number of overloads the picture code adds. "*" has three, for colour with colour, colour
    // with number and number with colour; "/" has two, as a number is not divided by a colour.
    int pictureRows;
  } ops[] = {{"pixel", 9, 1}, {"+", 6, 1}, {"-", 6, 1}, {"*", 7, 3}, {"/", 7, 2}, {"swizzle", 9, 1}};
  for (const Case &c : ops)
  {
    const GameOperatorGroup *group = state.FindOperator(c.name);
    // Also protects the index below: pictureRows is at least 1, so Size() - 1 cannot be negative.
    ASSERT_GE(group->_overloads.Size(), c.pictureRows) << c.name;
    EXPECT_EQ(group->_priority, c.priority) << c.name;
    // The picture rows are the last of the group.
    const GameOperator &last = group->_overloads[group->_overloads.Size() - 1];
    EXPECT_TRUE(last._callback->GetReturnType() == GameColor) << c.name;
  }
  // The function is looked up in lower case as averagecolor, though scripts write averageColor.
  for (const char *name : {"red", "green", "blue", "alpha", "color", "averagecolor"})
  {
    const GameFunctionGroup *group = state.FindFunction(name);
    ASSERT_FALSE(group->IsEmpty()) << name;
  }
  const auto &types = state.GetTypeList();
  // Makes the two indexes counted from the end valid.
  ASSERT_GE(types.Size(), 2);
  EXPECT_EQ(types[types.Size() - 2], &GameTypePictureRecord);
  EXPECT_EQ(types[types.Size() - 1], &GameTypeColorRecord);
  // Registering again adds nothing.
  int count = types.Size();
  RegisterPictureScript();
  EXPECT_EQ(state.GetTypeList().Size(), count);
}

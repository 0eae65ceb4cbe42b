/*
 * Gives the script engine its functions and operators on pictures and colours. Each callback
 * unpacks its arguments through GetPictureArg or GetColorArg, computes in plain floats and stores
 * the answer in the result slot it was handed, whose reference it returns. Two tables bind script
 * names and argument types to these callbacks, and RegisterPictureScript's handler enters their
 * rows into the engine in table order. Array arguments are checked item by item before use, while
 * an unsuitable colour or picture argument falls back to a default value without an error.
 */
#include "img/Procedural/pictureScriptBuiltins.h"
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScriptTypes.h"
#include <cmath>

namespace
{
GameValue &Channel(GameValue &result, float value)
{
  result = GameValue(value);
  return result;
}
// GetColorArg turns a number into a colour with that number in all four channels and anything else
// that is no colour, nil included, into 1,1,1,1. So these four readers give 1 for nil.
GameValue &Red(GameValue &result, GameState &, const GameValue &c) { return Channel(result, GetColorArg(c).r); }
GameValue &Green(GameValue &result, GameState &, const GameValue &c) { return Channel(result, GetColorArg(c).g); }
GameValue &Blue(GameValue &result, GameState &, const GameValue &c) { return Channel(result, GetColorArg(c).b); }
GameValue &Alpha(GameValue &result, GameState &, const GameValue &c) { return Channel(result, GetColorArg(c).a); }

// An array of exactly count SCALAR items, else DIM or TYPE reported.
bool ScalarItems(GameState &state, const GameValue &array, int count)
{
  const GameArrayType &items = array.GetArray();
  if (items.Size() != count)
  {
    // The error carries the size found first, then the size wanted.
    state.SetError(EvalDim, items.Size(), count);
    return false;
  }
  for (const GameValue &item : items)
    if (!(item.GetType() == GameScalar))
    {
      state.TypeError(GameScalar, item.GetType());
      return false;
    }
  return true;
}

GameValue &Color(GameValue &result, GameState &state, const GameValue &array)
{
  // A failed check leaves this empty value as the answer, beside the error that ScalarItems
  // reported.
  result = GameValue();
  if (!ScalarItems(state, array, 4)) return result;
  const GameArrayType &items = array.GetArray();
  result = GameValuePicExt(ColorP(items[0].GetScalar(), items[1].GetScalar(), items[2].GetScalar(),
                                  items[3].GetScalar()));
  return result;
}

GameValue &AverageColor(GameValue &result, GameState &, const GameValue &picture)
{
  result = GameValue();
  if (Picture *p = GetPictureArg(picture)) result = GameValuePicExt(p->GetAverageColor().ToColorP());
  return result;
}

// A normalised coordinate (-1 at one edge, +1 at the other) to a pixel index
// of a side of n pixels: clamped to the side before it is rounded, so any
// number, NaN included, gives an index inside.
int PixelIndex(float t, int n)
{
  // Computed in double, then narrowed to float: for n = 5, t = -1 gives 0, t = 0 gives 2, t = 0.5
  // gives 3 and t = 1 gives 4.
  float x = static_cast<float>((static_cast<double>(t) + 1.0) * 0.5 * (n - 1));
  float last = static_cast<float>(n - 1);
  // Every comparison with NaN is false, so NaN takes the 0 branch. Clamping must come first, as a
  // huge float has no valid int to round to.
  return RoundToInt(x > 0.0f ? (x < last ? x : last) : 0.0f);
}

GameValue &PixelAt(GameValue &result, GameState &state, const GameValue &picture, const GameValue &uv)
{
  result = GameValue();
  Picture *p = GetPictureArg(picture);
  // Without a picture the array is not even checked, so a wrong uv is reported only when there is
  // a picture to read.
  if (!p) return result;
  if (!ScalarItems(state, uv, 2)) return result;
  // A picture with no area or no pixel data gives an empty value and no error; past this point
  // both sides are at least 1, as PixelIndex needs.
  if (p->Width() <= 0 || p->Height() <= 0 || (!p->HasPixels() && !p->HasIndices())) return result;
  const GameArrayType &items = uv.GetArray();
  int x = PixelIndex(items[0].GetScalar(), p->Width());
  int y = PixelIndex(items[1].GetScalar(), p->Height());
  result = GameValuePicExt(p->GetPixel(x, y).ToColorP());
  return result;
}

// Applies op to the channel pairs, alpha included. The ops take doubles and narrow to float once,
// at the end, and nothing is clamped to 0..1 here.
template <class Op>
GameValue &PerChannel(GameValue &result, const GameValue &left, const GameValue &right, Op op)
{
  ColorP a = GetColorArg(left), b = GetColorArg(right);
  result = GameValuePicExt(ColorP(op(a.r, b.r), op(a.g, b.g), op(a.b, b.b), op(a.a, b.a)));
  return result;
}

GameValue &Add(GameValue &result, GameState &, const GameValue &l, const GameValue &r)
{
  return PerChannel(result, l, r, [](double a, double b) { return static_cast<float>(a + b); });
}
GameValue &Sub(GameValue &result, GameState &, const GameValue &l, const GameValue &r)
{
  return PerChannel(result, l, r, [](double a, double b) { return static_cast<float>(a - b); });
}
// Serves all three "*" rows, since GetColorArg spreads a number over the channels: (0.5, 1, 0, 1)
// * 2 gives (1, 2, 0, 2).
GameValue &Mul(GameValue &result, GameState &, const GameValue &l, const GameValue &r)
{
  return PerChannel(result, l, r, [](double a, double b) { return static_cast<float>(a * b); });
}
// The divisor's channels keep their sign but never come nearer to 0 than
// 1e-10, so nothing divides by zero; a NaN channel stays.
GameValue &Div(GameValue &result, GameState &, const GameValue &l, const GameValue &r)
{
  return PerChannel(result, l, r, [](double a, double b) {
    const double floor = 1e-10f;
    // signbit tells -0.0 from 0.0, which a comparison cannot: 1 / 0.0 becomes about 1e10 and 1 /
    // -0.0 about -1e10.
    if (b < floor && b > -floor) b = std::signbit(b) ? -floor : floor;
    return static_cast<float>(a / b);
  });
}

GameValue &Swizzle(GameValue &result, GameState &, const GameValue &c, const GameValue &text)
{
  result = GameValuePicExt(SwizzleColor(GetColorArg(c), text.GetString().Data()));
  return result;
}

float SwizzleChannel(const ColorP &c, char ch)
{
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  switch (ch)
  {
  case 'r':
  case 'x': return c.r;
  case 'g':
  case 'y': return c.g;
  case 'b':
  case 'z': return c.b;
  case 'a':
  case 'w': return c.a;
  case '0': return 0.0f;
  // The character 1 lands here, as does any character not listed above, so an unknown letter gives
  // 1 and no error.
  default: return 1.0f;
  }
}
} // namespace

ColorP SwizzleColor(const ColorP &c, const char *text)
{
  if (!text || !*text) return c;
  float out[4];
  const char *s = text;
  for (float &channel : out)
  {
    channel = SwizzleChannel(c, *s);
    // The last character repeats for the channels left over: "rg" gives r, g, g, g and "r" gives r
    // four times. Characters after the fourth are ignored.
    if (s[1]) ++s;
  }
  return ColorP(out[0], out[1], out[2], out[3]);
}

const AutoArray<GameFunction> &PictureFunctionTable()
{
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const AutoArray<GameFunction> table = [] {
    AutoArray<GameFunction> t;
    auto row = [&](const GameType &result, const char *name, GameFunctionCallback f, const GameType &arg) {
      t.Add(GameFunction(result, name, f, arg, "", "", "", "", "", "", ""));
    };
    row(GameScalar, "red", Red, GameColor);
    row(GameScalar, "green", Green, GameColor);
    row(GameScalar, "blue", Blue, GameColor);
    row(GameScalar, "alpha", Alpha, GameColor);
    row(GameColor, "color", Color, GameArray);
    row(GameColor, "averageColor", AverageColor, GamePicture);
    return t;
  }();
  return table;
}

const AutoArray<GameOperator> &PictureOperatorTable()
{
  static const AutoArray<GameOperator> table = [] {
    AutoArray<GameOperator> t;
    auto row = [&](const GameType &result, const char *name, int priority, GameOperatorCallback f,
                   const GameType &left, const GameType &right) {
      t.Add(GameOperator(result, name, priority, f, left, right, "", "", "", "", "", "", "", ""));
    };
    row(GameColor, "pixel", 9, PixelAt, GamePicture, GameArray);
    row(GameColor, "+", 6, Add, GameColor, GameColor);
    row(GameColor, "-", 6, Sub, GameColor, GameColor);
    // One row for each accepted pair of argument types. There is none for SCALAR / COLOR, nor for
    // + and - with a SCALAR.
    row(GameColor, "*", 7, Mul, GameColor, GameColor);
    row(GameColor, "*", 7, Mul, GameScalar, GameColor);
    row(GameColor, "*", 7, Mul, GameColor, GameScalar);
    row(GameColor, "/", 7, Div, GameColor, GameScalar);
    row(GameColor, "/", 7, Div, GameColor, GameColor);
    row(GameColor, "swizzle", 9, Swizzle, GameColor, GameString);
    return t;
  }();
  return table;
}

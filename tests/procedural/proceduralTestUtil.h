#pragma once
// Helpers of the procedural-texture tests: the engine with the picture rows
// registered, evaluation of one script text, and small pictures.
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScript.h"
#include "img/Procedural/pictureProcedural.h"
#include "img/Procedural/pictureScriptTypes.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Registers the picture rows and empties the default namespace after each test.
class PictureScriptTest : public ::testing::Test
{
protected:
  GameState &state = GlobalGameState;

  void SetUp() override { RegisterPictureScript(); }
  void TearDown() override
  {
    state.VarResetGlobals();
    state.SetError(EvalOK);
  }
  // The value of the last statement (the error is left in the engine).
  GameValue Eval(const char *text) { return state.EvaluateMultiple(text); }
  std::string Text(const char *text) { return Eval(text).GetText().Data(); }
  std::string Error() const { return EvalErrorName(state.GetLastError()); }
};

// A picture of w x h whose pixel (x, y) is pixel(x, y).
template <class F>
Picture MakePicture(int w, int h, F pixel)
{
  Picture p;
  p.Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, PackedColor(pixel(x, y)));
  return p;
}

// Every pixel, row by row.
inline std::vector<uint32_t> PixelsOf(const Picture &p)
{
  std::vector<uint32_t> out;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) out.push_back(p.GetPixel(x, y).value);
  return out;
}

// A generator run of w x h: its result, picture and what it wrote on
// standard error.
struct Generated
{
  int result;
  Picture picture;
  std::string errors;
};

inline Generated Generate(int w, int h, const char *script, const ProceduralOptions &options = ProceduralOptions())
{
  Generated g;
  StderrCapture err;
  g.result = g.picture.CreateProcedural(w, h, script, nullptr, nullptr, options);
  g.errors = err.Finish();
  return g;
}

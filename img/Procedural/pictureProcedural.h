#pragma once
// The per-pixel script runs of the procedural generator and filter.
#include "engine/Evaluator/evalError.h"
#include "essentials/Strings/rString.h"
#include "img/Picture/packedColor.h"

class Picture;

// Average, maximum and minimum colour of a picture, each scaled by the
// picture's maximum colour and taken to 0..1.
struct PictureColorStats
{
  ColorP _average;
  ColorP _max;
  ColorP _min;

  PictureColorStats() = default;
  explicit PictureColorStats(Picture &picture);
};

// Called after each finished row with its index and the number of rows.
using ProceduralProgress = void (*)(int row, int rows, void *context);

// Instructions a script may execute for one pixel before the operation stops.
constexpr long long DefaultPixelScriptBudget = 1000000;
// Passes of one loop that could run without end, in one pixel's run.
constexpr long long PixelScriptLoopPasses = 1000000;
// Bytes that one pixel's run (and the compile of the script) may hold in its
// values, frames and compiled code.
constexpr long long DefaultPixelMemoryBudget = 64LL << 20;

// How a procedural operation runs its script.
struct ProceduralOptions
{
  // Compile the script once and re-run it per pixel; false compiles it anew
  // for every pixel (the same results, only slower).
  bool compileOnce = true;
  long long budget = DefaultPixelScriptBudget;
  long long memoryBudget = DefaultPixelMemoryBudget;
};

// Runs statements in the default namespace of the program's engine; the
// error code of the run and, when the run failed, its text (the code's name
// when the error has no text of its own); a handled exception is no failure.
void ExecuteExpression(const char *text, EvalError &code, RString &errorText);

// One per-pixel run: empties the default namespace, sets the per-pixel
// variables (the source picture's ones only with a source), runs the script
// and writes "Error %s in expression %s" on standard error when it failed.
// 1 after an error with a text, else 0.
int EvaluatePixelScript(const PictureColorStats *stats, const char *script, float u, float v, float ux, float vy,
                        Picture *source);

// The normalised position of pixel i of n: -1 at the first, 1 at the last.
float PixelPosition(int i, int n);

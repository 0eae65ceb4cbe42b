#include "img/Procedural/pictureProcedural.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScriptTypes.h"
#include <cstdio>
#include <set>
#include <string>

PictureColorStats::PictureColorStats(Picture &picture)
  : _average(picture.GetAverageColor()), _max(picture.GetMaxColor()), _min(picture.GetMinColor())
{
}

namespace
{
// Assignments not forced local, undefined variables read as nil.
const EvalOptions PixelScriptEvalOptions;

// The names of the per-pixel variables with their hashes, made once: every
// pixel's variables share these texts.
const RString NameU("u"), NameV("v"), NameUX("ux"), NameVY("vy");
const RString NameAvg("avg"), NameMin("min"), NameMax("max"), NameSrc("src"), NameDU("du"), NameDV("dv");
const NameKey KeyU(NameU), KeyV(NameV), KeyUX(NameUX), KeyVY(NameVY);
const NameKey KeyAvg(NameAvg), KeyMin(NameMin), KeyMax(NameMax), KeySrc(NameSrc), KeyDU(NameDU), KeyDV(NameDV);

void SetPixelVariables(const PictureColorStats *stats, float u, float v, float ux, float vy, Picture *source)
{
  GameState &state = GlobalGameState;
  state.VarResetGlobals();
  state.VarSet(KeyU, GameValue(u), true);
  state.VarSet(KeyV, GameValue(v), true);
  state.VarSet(KeyUX, GameValue(ux), true);
  state.VarSet(KeyVY, GameValue(vy), true);
  if (!source) return;
  PictureColorStats none;
  if (!stats) stats = &none;
  state.VarSet(KeyAvg, GameValuePicExt(stats->_average), true);
  state.VarSet(KeyMin, GameValuePicExt(stats->_min), true);
  state.VarSet(KeyMax, GameValuePicExt(stats->_max), true);
  state.VarSet(KeySrc, GameValuePicExt(source), true);
  state.VarSet(KeyDU, GameValue(static_cast<float>(2.0 / (source->Width() - 1))), true);
  state.VarSet(KeyDV, GameValue(static_cast<float>(2.0 / (source->Height() - 1))), true);
}

// The pass limit of one pixel's run, the engine's own limit back afterwards.
class PixelLoopPasses
{
  long long _previous;

public:
  PixelLoopPasses() : _previous(GlobalGameState.GetMaxLoopPasses())
  {
    GlobalGameState.SetMaxLoopPasses(PixelScriptLoopPasses);
  }
  ~PixelLoopPasses() { GlobalGameState.SetMaxLoopPasses(_previous); }
  PixelLoopPasses(const PixelLoopPasses &) = delete;
  PixelLoopPasses &operator=(const PixelLoopPasses &) = delete;
};

std::string ErrorLine(const RString &errorText, const char *script)
{
  std::string line = "Error ";
  line += errorText.Data();
  line += " in expression ";
  line += script;
  line += "\n";
  return line;
}

// The script of one operation: compiled once (when the options ask for it)
// and run for the trial and for every pixel, with the evaluation budget.
// Errors after the trial run are written once per distinct line.
class PixelScript
{
  RString _text;
  const ProceduralOptions &_options;
  Ref<GameDataCode> _code;
  bool _compileTried = false;
  std::set<std::string> _written;
  long long _failedPixels = 0;
  bool _budgetSpent = false;

  void RunOnce(EvalError &code, RString &errorText)
  {
    GameState &state = GlobalGameState;
    if (_options.compileOnce && !_compileTried)
    {
      // Compiled with the per-pixel variables in place: a global variable
      // hides a function of its name while compiling, so the code is what
      // every pixel's own compile would give. When the compile fails, every
      // run falls back to the text, which reports the compiler's error.
      _compileTried = true;
      Ref<GameDataCode> code = state.CompileCode(_text, &DefaultNamespace);
      if (code && code->IsCompiled()) _code = code;
    }
    state.SetInstructionBudget(_options.budget);
    PixelLoopPasses passes;
    if (_code)
    {
      state.EvaluateCode(*_code, &DefaultNamespace, PixelScriptEvalOptions);
      code = state.GetLastError();
      errorText = code != EvalOK ? state.GetLastErrorText() : RString();
    }
    else ExecuteExpression(_text.Data(), code, errorText);
    state.SetInstructionBudget(-1);
  }

public:
  PixelScript(const char *text, const ProceduralOptions &options) : _text(text ? text : ""), _options(options) {}

  // One run. The trial run writes its error line, as does a run that spent
  // the budget; later errors are written once per distinct line. 1 after an
  // error with a text, else 0.
  int Run(const PictureColorStats *stats, float u, float v, float ux, float vy, Picture *source, bool trial)
  {
    SetPixelVariables(stats, u, v, ux, vy, source);
    EvalError code;
    RString errorText;
    RunOnce(code, errorText);
    if (errorText.IsEmpty()) return 0;
    std::string line = ErrorLine(errorText, _text.Data());
    if (code == EvalInstructionBudget) _budgetSpent = true;
    if (!trial && !_budgetSpent)
    {
      ++_failedPixels;
      if (!_written.insert(line).second) return 1;
    }
    fputs(line.c_str(), stderr);
    return 1;
  }
  bool BudgetSpent() const { return _budgetSpent; }
  // The closing line after a run in which pixels failed.
  void Finish() const
  {
    if (_failedPixels > 0) fprintf(stderr, "Errors in %lld pixels of expression %s\n", _failedPixels, _text.Data());
  }
};

// Sizes the per-pixel positions can divide by and whose pixels fit 32 bits.
bool CheckProceduralSize(int width, int height)
{
  if (width >= 2 && height >= 2 && Picture::SizeFits(width, height)) return true;
  fprintf(stderr, "Error picture size %dx%d not supported by procedural textures\n", width, height);
  return false;
}

void Progress(void (*progress)(int, int, void *), int row, int rows, void *context)
{
  if (progress) progress(row, rows, context);
}
} // namespace

void ExecuteExpression(const char *text, EvalError &code, RString &errorText)
{
  GameState &state = GlobalGameState;
  state.Execute(text, PixelScriptEvalOptions);
  code = state.GetLastError();
  errorText = code != EvalOK ? state.GetLastErrorText() : RString();
}

int EvaluatePixelScript(const PictureColorStats *stats, const char *script, float u, float v, float ux, float vy,
                        Picture *source)
{
  SetPixelVariables(stats, u, v, ux, vy, source);
  RString text(script ? script : "");
  EvalError code;
  RString errorText;
  PixelLoopPasses passes;
  ExecuteExpression(text.Data(), code, errorText);
  if (errorText.IsEmpty()) return 0;
  fputs(ErrorLine(errorText, text.Data()).c_str(), stderr);
  return 1;
}

float PixelPosition(int i, int n)
{
  float q = static_cast<float>(i) / static_cast<float>(n - 1);
  return static_cast<float>((static_cast<double>(q) - 0.5) * 2.0);
}

int Picture::CreateProcedural(int width, int height, const char *script, void (*progress)(int, int, void *),
                              void *context)
{
  return CreateProcedural(width, height, script, progress, context, ProceduralOptions());
}

int Picture::CreateProcedural(int width, int height, const char *script, void (*progress)(int, int, void *),
                              void *context, const ProceduralOptions &options)
{
  if (!CheckProceduralSize(width, height)) return -1;
  PixelScript run(script, options);
  int result = -1;
  if (run.Run(nullptr, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), nullptr, true) == 0)
  {
    if (!Create(width, height)) fprintf(stderr, "Error out of memory for a %dx%d picture\n", width, height);
    else
    {
      for (int y = 0; y < height && !run.BudgetSpent(); ++y)
      {
        float v = PixelPosition(y, height);
        for (int x = 0; x < width && !run.BudgetSpent(); ++x)
        {
          run.Run(nullptr, PixelPosition(x, width), v, static_cast<float>(x), static_cast<float>(y), nullptr, false);
          int a = GetChannelVariable("a"), r = GetChannelVariable("r");
          int g = GetChannelVariable("g"), b = GetChannelVariable("b");
          SetPixel(x, y, PackedColor(r, g, b, a));
        }
        if (!run.BudgetSpent()) Progress(progress, y, height, context);
      }
      run.Finish();
      if (run.BudgetSpent()) Clear();
      else
      {
        _procedural = script ? script : "";
        _format = TexFormARGB8888;
        UpdateAverageColor();
        result = 0;
      }
    }
  }
  GlobalGameState.VarResetGlobals();
  return result;
}

int Picture::ApplyProceduralFilter(const char *script, void (*progress)(int, int, void *), void *context)
{
  return ApplyProceduralFilter(script, progress, context, ProceduralOptions());
}

int Picture::ApplyProceduralFilter(const char *script, void (*progress)(int, int, void *), void *context,
                                   const ProceduralOptions &options)
{
  if (!CheckProceduralSize(_width, _height) || (!_pixels && !_indices)) return -1;
  ApplyMaxColor();
  UpdateAverageColor();
  Picture source(*this);
  PictureColorStats stats(*this);
  PixelScript run(script, options);
  int result = -1;
  if (run.Run(&stats, 1.0f, 1.0f, static_cast<float>(_width), static_cast<float>(_height), &source, true) == 0)
  {
    for (int y = 0; y < _height && !run.BudgetSpent(); ++y)
    {
      float v = PixelPosition(y, _height);
      for (int x = 0; x < _width && !run.BudgetSpent(); ++x)
      {
        run.Run(&stats, PixelPosition(x, _width), v, static_cast<float>(x), static_cast<float>(y), &source, false);
        SetPixel(x, y, GetColorVariable("c"));
      }
      if (!run.BudgetSpent()) Progress(progress, y, _height, context);
    }
    run.Finish();
    if (run.BudgetSpent()) *this = source;
    else
    {
      _maxColor = PackedWhite;
      UpdateAverageColor();
      result = 0;
    }
  }
  // No PICTURE value may outlive the source copy.
  GlobalGameState.VarResetGlobals();
  return result;
}

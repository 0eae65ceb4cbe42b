#include "img/Procedural/pictureProcedural.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameState.h"
#include "img/Picture/picture.h"
#include "img/Procedural/pictureScriptTypes.h"
#include "img/Procedural/scriptQuote.h"
#include "essentials/Memory/memoryBudget.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>

PictureColorStats::PictureColorStats(Picture &picture)
  : _average(picture.GetAverageColor()), _max(picture.GetMaxColor()), _min(picture.GetMinColor())
{
}

namespace
{
// Assignments not forced local, undefined variables read as nil.
const EvalOptions PixelScriptEvalOptions;

// The per-pixel variables in their order of creation, their names' hashes
// made once: every pixel's variables share these texts. The generator has the
// first four, the filter all of them.
const RString PixelNames[] = {"u", "v", "ux", "vy", "avg", "min", "max", "src", "du", "dv"};
const NameKey PixelKeys[] = {PixelNames[0], PixelNames[1], PixelNames[2], PixelNames[3], PixelNames[4],
                             PixelNames[5], PixelNames[6], PixelNames[7], PixelNames[8], PixelNames[9]};
constexpr int PositionVariables = 4;
constexpr int SourceVariables = 10;
const NameKey KeyR("r"), KeyG("g"), KeyB("b"), KeyA("a"), KeyC("c");

// The values of the source's variables "avg" .. "dv", from values[4] on.
void SetSourceValues(GameValue *values, const PictureColorStats *stats, Picture *source)
{
  PictureColorStats none;
  if (!stats) stats = &none;
  values[4] = GameValuePicExt(stats->_average);
  values[5] = GameValuePicExt(stats->_min);
  values[6] = GameValuePicExt(stats->_max);
  values[7] = GameValuePicExt(source);
  values[8] = GameValue(static_cast<float>(2.0 / (source->Width() - 1)));
  values[9] = GameValue(static_cast<float>(2.0 / (source->Height() - 1)));
}

void SetPositionValues(GameValue *values, const float *positions)
{
  for (int i = 0; i < PositionVariables; ++i) values[i] = GameValue(positions[i]);
}

// Gives a variable a number: in place when its value is a number that only
// the variable holds, so no one sees the change but the next pixel.
void SetNumber(GameValue &value, float number)
{
  GameData *data = value.GetData();
  if (data && data->RefCounter() == 1 && typeid(*data) == typeid(GameDataScalar))
    static_cast<GameDataScalar *>(data)->SetScalar(number);
  else value = GameValue(number);
}

// Empties the default namespace and creates the first count variables in it.
void CreatePixelVariables(const GameValue *values, int count)
{
  GameState &state = GlobalGameState;
  state.VarResetGlobals();
  for (int i = 0; i < count; ++i) state.VarSet(PixelKeys[i], values[i], true);
}

void SetPixelVariables(const PictureColorStats *stats, float u, float v, float ux, float vy, Picture *source)
{
  GameValue values[SourceVariables];
  const float positions[PositionVariables] = {u, v, ux, vy};
  SetPositionValues(values, positions);
  if (source) SetSourceValues(values, stats, source);
  CreatePixelVariables(values, source ? SourceVariables : PositionVariables);
}

// The per-pixel variables of one operation. The first pixel's run creates
// them in an emptied namespace; every later one removes what the script
// added and gives the variables their new values and the read-only flag in
// place. The variables stay where they were created and the script cannot
// remove a global variable, so what it added is the last of each bucket,
// and the namespace ends as after emptying it and creating them again. When
// the namespace does not hold just the variables created here afterwards
// (it has grown, or was emptied and filled anew), it is emptied and they are
// created again.
class PixelVariables
{
  GameValue _values[SourceVariables];
  int _count;
  bool _created = false;
  // The namespace's bucket sizes right after creating the variables.
  AutoArray<int> _createdSizes;

  bool RefreshInPlace(const float *positions)
  {
    GameVariableMap &vars = DefaultNamespace.GetVariables();
    if (!GlobalGameState.IsDefaultNamespaceOn() || !vars.RemoveAddedSince(_createdSizes) || vars.Count() != _count)
      return false;
    for (int i = 0; i < _count; ++i)
    {
      // A variable of the name that was not made here is not one of ours.
      GameVariable *found = vars.Find(PixelKeys[i]);
      if (!found || found->_name.GetBody() != PixelNames[i].GetBody()) return false;
      // The positions are new for every pixel, the source's values are kept.
      if (i < PositionVariables) SetNumber(found->_value, positions[i]);
      else found->_value = _values[i];
      found->_readOnly = true;
    }
    return true;
  }

public:
  PixelVariables(const PictureColorStats *stats, Picture *source)
    : _count(source ? SourceVariables : PositionVariables)
  {
    if (source) SetSourceValues(_values, stats, source);
  }

  void Set(float u, float v, float ux, float vy)
  {
    const float positions[PositionVariables] = {u, v, ux, vy};
    if (_created && RefreshInPlace(positions)) return;
    SetPositionValues(_values, positions);
    CreatePixelVariables(_values, _count);
    _createdSizes = DefaultNamespace.GetVariables().BucketSizes();
    _created = true;
  }
};

// The pass limit and the memory budget of one pixel's run (and of the
// script's compile), the engine's own back afterwards.
class PixelLimits
{
  long long _previousPasses, _previousMemory;

public:
  explicit PixelLimits(long long memoryBudget = DefaultPixelMemoryBudget)
    : _previousPasses(GlobalGameState.GetMaxLoopPasses()), _previousMemory(GlobalGameState.GetMemoryBudget())
  {
    GlobalGameState.SetMaxLoopPasses(PixelScriptLoopPasses);
    GlobalGameState.SetMemoryBudget(memoryBudget);
  }
  ~PixelLimits()
  {
    GlobalGameState.SetMaxLoopPasses(_previousPasses);
    GlobalGameState.SetMemoryBudget(_previousMemory);
  }
  PixelLimits(const PixelLimits &) = delete;
  PixelLimits &operator=(const PixelLimits &) = delete;
};

// The text of a failed run, empty when the run succeeded. A handled
// exception is no failure; any other error is one, and an error that came
// without a text (memory ran out even for the report) is named by its code.
RString FailureText(GameState &state, EvalError code)
{
  if (code == EvalOK || code == EvalHandled) return RString();
  RString text = state.GetLastErrorText();
  return text.IsEmpty() ? RString(EvalErrorName(code)) : text;
}

// Where in script the recorded error lies: its position when it was
// recorded in the script's own text, else 0 (an error in other text, such
// as a string given to compile, has no place in the script).
size_t ErrorPosition(const RString &script)
{
  const GameEvaluator *context = GlobalGameState.GetContext();
  if (!context) return 0;
  const SourceDocPos &where = context->_errorPosition;
  const bool inScript = where._content.GetLength() == script.GetLength() &&
                        (where._content.Data() == script.Data() ||
                         memcmp(where._content.Data(), script.Data(), script.GetLength()) == 0);
  return inScript && where._pos > 0 ? static_cast<size_t>(where._pos) : 0;
}

// The error line of a failed run: the error text and the part of the script
// around the error.
std::string ErrorLine(const RString &errorText, const RString &script)
{
  std::string line = "Error ";
  line += errorText.Data();
  line += " in expression ";
  line += QuoteScript(std::string_view(script.Data(), script.GetLength()), ErrorPosition(script));
  line += "\n";
  return line;
}

// The script of one operation: compiled once (when the options ask for it)
// and run for the trial and for every pixel, with the evaluation budget.
// Errors after the trial run are written once per distinct line.
class PixelScript
{
  RString _text;
  PixelVariables _variables;
  const ProceduralOptions &_options;
  Ref<GameDataCode> _code;
  long long _heldThroughRuns = 0; // what a pixel's own compile would hold
  bool _compileTried = false;
  std::set<std::string> _written;
  long long _failedPixels = 0;
  bool _budgetSpent = false;

  // Compiled with the per-pixel variables in place: a global variable hides
  // a function of its name while compiling, so the code is what every
  // pixel's own compile would give. When the compile fails, every run falls
  // back to the text, which reports the compiler's error.
  void Compile()
  {
    _compileTried = true;
    PixelLimits limits(_options.memoryBudget);
    MemoryBudget compile(_options.memoryBudget);
    Ref<GameDataCode> code = GlobalGameState.CompileCode(_text, &DefaultNamespace);
    if (!code || !code->IsCompiled()) return;
    _code = code;
    // A pixel's own compile holds a copy of the text and the code through
    // its run: the code compiled once and the text kept here stand for them.
    _heldThroughRuns = std::max(compile.Held(), 0LL) + _text.GetLength() + 1;
  }

  void RunOnce(EvalError &code, RString &errorText)
  {
    GameState &state = GlobalGameState;
    if (_options.compileOnce && !_compileTried) Compile();
    PixelLimits limits(_options.memoryBudget - _heldThroughRuns);
    state.SetInstructionBudget(_options.budget);
    if (_code)
    {
      state.EvaluateCode(*_code, &DefaultNamespace, PixelScriptEvalOptions);
      code = state.GetLastError();
      errorText = FailureText(state, code);
    }
    else ExecuteExpression(_text.Data(), code, errorText);
    state.SetInstructionBudget(-1);
  }

public:
  PixelScript(const char *text, const ProceduralOptions &options, const PictureColorStats *stats, Picture *source)
    : _text(text ? text : ""), _variables(stats, source), _options(options)
  {
  }

  // One run. The trial run writes its error line, as does a run that spent
  // the budget; later errors are written once per distinct line. 1 after an
  // error with a text, else 0.
  int Run(float u, float v, float ux, float vy, bool trial)
  {
    _variables.Set(u, v, ux, vy);
    EvalError code;
    RString errorText;
    RunOnce(code, errorText);
    if (errorText.IsEmpty()) return 0;
    std::string line = ErrorLine(errorText, _text);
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
    if (_failedPixels > 0)
      fprintf(stderr, "Errors in %lld pixels of expression %s\n", _failedPixels,
              QuoteScript(std::string_view(_text.Data(), _text.GetLength()), 0).c_str());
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
  errorText = FailureText(state, code);
}

int EvaluatePixelScript(const PictureColorStats *stats, const char *script, float u, float v, float ux, float vy,
                        Picture *source)
{
  SetPixelVariables(stats, u, v, ux, vy, source);
  RString text(script ? script : "");
  EvalError code;
  RString errorText;
  PixelLimits limits;
  ExecuteExpression(text.Data(), code, errorText);
  if (errorText.IsEmpty()) return 0;
  fputs(ErrorLine(errorText, text).c_str(), stderr);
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
  PixelScript run(script, options, nullptr, nullptr);
  int result = -1;
  if (run.Run(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), true) == 0)
  {
    if (!Create(width, height)) fprintf(stderr, "Error out of memory for a %dx%d picture\n", width, height);
    else
    {
      for (int y = 0; y < height && !run.BudgetSpent(); ++y)
      {
        float v = PixelPosition(y, height);
        for (int x = 0; x < width && !run.BudgetSpent(); ++x)
        {
          run.Run(PixelPosition(x, width), v, static_cast<float>(x), static_cast<float>(y), false);
          int a = GetChannelVariable(KeyA), r = GetChannelVariable(KeyR);
          int g = GetChannelVariable(KeyG), b = GetChannelVariable(KeyB);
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
  PixelScript run(script, options, &stats, &source);
  int result = -1;
  if (run.Run(1.0f, 1.0f, static_cast<float>(_width), static_cast<float>(_height), true) == 0)
  {
    for (int y = 0; y < _height && !run.BudgetSpent(); ++y)
    {
      float v = PixelPosition(y, _height);
      for (int x = 0; x < _width && !run.BudgetSpent(); ++x)
      {
        run.Run(PixelPosition(x, _width), v, static_cast<float>(x), static_cast<float>(y), false);
        SetPixel(x, y, GetColorVariable(KeyC));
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

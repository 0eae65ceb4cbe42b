// morwick-eval [--resume-every N] FILE: evaluates a whole script text (FILE
// "-" reads standard input) in the program's engine and prints the result's
// text, one line (nothing for an empty result). An error prints
// "error CODE NAME at POSITION: TEXT" on standard error and exits 1.
// --resume-every N suspends the run every N statements, saves the machine,
// and resumes it in a fresh machine loaded from that state; a state that
// does not load prints "error: the saved state did not load (status S)"
// and exits 2; a script that suspends itself is resumed, and one still
// suspended after 100 resumptions prints "error: still suspended after 100
// resumptions" and exits 3.
#include "essentials/Memory/largeBlocks.h"
#include "essentials/Strings/numberScan.h"
#include "engine/Evaluator/gameState.h"
#include "tools/resumableEval.h"
#include "tools/scriptText.h"
#include <cstring>

static bool ReadInput(const char *name, std::string &text)
{
  return std::string(name) == "-" ? ReadAll(stdin, text) : ReadRegularFile(name, text);
}

// The statements between suspensions, or 0 when arg is no positive count.
static int ReadEvery(const char *arg)
{
  int consumed = 0;
  const long every = ScanLongPrefix(arg, consumed);
  return consumed > 0 && arg[consumed] == 0 && every > 0 ? static_cast<int>(every) : 0;
}

int main(int argc, char **argv)
{
  KeepHeapForOneJob(); // one job, as a conversion
  int every = 0;
  if (argc == 4 && strcmp(argv[1], "--resume-every") == 0) every = ReadEvery(argv[2]);
  if (argc != 2 && every == 0)
  {
    fprintf(stderr, "usage: morwick-eval [--resume-every N] FILE (- reads standard input)\n");
    return 1;
  }
  const char *name = argv[argc - 1];
  std::string text;
  if (!ReadInput(name, text))
  {
    fprintf(stderr, "cannot read %s\n", name);
    return 1;
  }
  GameState &state = GlobalGameState;
  GameValue result;
  if (every > 0)
  {
    ResumableResult run = EvaluateResumable(state, text.c_str(), every);
    if (run.loadStatus != 0)
    {
      fprintf(stderr, "error: the saved state did not load (status %d)\n", run.loadStatus);
      return 2;
    }
    if (run.stillSuspended)
    {
      fprintf(stderr, "error: still suspended after %d resumptions\n", MaxScriptSuspensions);
      return 3;
    }
    result = run.value;
  }
  else result = state.EvaluateMultiple(text.c_str());
  EvalError code = state.GetLastError();
  if (code != EvalOK)
  {
    fprintf(stderr, "error %d %s at %d: %s\n", static_cast<int>(code), EvalErrorName(code),
            state.GetContext()->_errorPosition._pos, state.GetLastErrorText().Data());
    return 1;
  }
  if (!result.IsEmpty()) printf("%s\n", result.GetText().Data());
  return 0;
}

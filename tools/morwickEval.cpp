// morwick-eval FILE: evaluates a whole script text (FILE "-" reads standard
// input) in the program's engine and prints the result's text, one line
// (nothing for an empty result). An error prints
// "error CODE NAME at POSITION: TEXT" on standard error and exits 1.
#include "essentials/Memory/largeBlocks.h"
#include "engine/Evaluator/gameState.h"
#include "tools/scriptText.h"

static bool ReadInput(const char *name, std::string &text)
{
  return std::string(name) == "-" ? ReadAll(stdin, text) : ReadRegularFile(name, text);
}

int main(int argc, char **argv)
{
  KeepHeapForOneJob(); // one job, as a conversion
  if (argc != 2)
  {
    fprintf(stderr, "usage: morwick-eval FILE (- reads standard input)\n");
    return 1;
  }
  std::string text;
  if (!ReadInput(argv[1], text))
  {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  GameState &state = GlobalGameState;
  GameValue result = state.EvaluateMultiple(text.c_str());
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

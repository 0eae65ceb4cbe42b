// Whether the memory of compiled code that was dropped serves what the
// evaluation builds next: the growth of the peak resident set of a script
// that builds two million small arrays, alone and after 4 MB of code was
// compiled and dropped, while a small compiled script stays alive (as a host
// keeps the script it runs per pixel), and of the compile alone. Each row
// runs in a process of its own. Prints the growths and the ratio of the
// second to the first (1.0: the dropped code's memory served the arrays).
// Usage: bench_codeMemory
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"

namespace
{
const char *const Arrays = "a = []; for \"_i\" from 0 to 1999999 do {a set [_i, [_i, 2, 3, 4]]}; count a";

long long PeakResidentKiB()
{
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kib = -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kib = atoll(line + 6);
  fclose(f);
  return kib;
}

// The growth of the peak resident set, in KiB, through the row's work.
enum class Work
{
  Arrays,
  CodeThenArrays,
  Code
};

long long Row(Work work)
{
  GameState &state = GlobalGameState;
  Ref<GameDataCode> kept = state.CompileCode("r = 1; g = 1; b = 1; a = 1;", nullptr);
  const long long before = PeakResidentKiB();
  if (work != Work::Arrays)
  {
    std::string text;
    for (int i = 0; i < 1000000; ++i) text += "x=1;";
    Ref<GameDataCode> code = state.CompileCode(RString(text.c_str()), nullptr);
    if (!code || !code->IsCompiled()) return -1;
  }
  if (work == Work::Code) return PeakResidentKiB() - before;
  GameValue count = state.EvaluateMultiple(Arrays);
  if (state.GetLastError() != EvalOK || count.GetScalar() != 2000000.0f) return -1;
  return PeakResidentKiB() - before;
}

long long InChild(Work work)
{
  int pipes[2];
  if (pipe(pipes) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0)
  {
    long long growth = Row(work);
    ssize_t written = write(pipes[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(pipes[1]);
  long long growth = -1;
  if (read(pipes[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipes[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return growth;
}
} // namespace

int main()
{
  const long long alone = InChild(Work::Arrays);
  const long long afterCode = InChild(Work::CodeThenArrays);
  const long long code = InChild(Work::Code);
  if (alone <= 0 || afterCode <= 0 || code <= 0)
  {
    fprintf(stderr, "a row failed\n");
    return 1;
  }
  printf("%-40s %8.1f MiB\n", "allocate alone: peak RSS growth", alone / 1024.0);
  printf("%-40s %8.1f MiB\n", "compile-drop-then-allocate: growth", afterCode / 1024.0);
  printf("%-40s %8.1f MiB\n", "compile alone: growth", code / 1024.0);
  printf("%-40s %8.2f\n", "ratio of the first two", static_cast<double>(afterCode) / static_cast<double>(alone));
  return 0;
}

// Work that must grow in proportion to what a script or config holds:
// searching shared sub-arrays for the array being changed, name lookups
// through deep recursion (which cost the same at any depth), the difference
// of two large arrays, and tables filled with names that the plain
// h * 33 + c hash sends to one bucket.
// Each case runs at several sizes; a time that grows with the size in
// proportion is linear.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/gameVariables.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"

namespace
{
void Run(benchmark::State &st, const std::string &script)
{
  GameValue result = GlobalGameState.EvaluateMultiple(script.c_str());
  if (GlobalGameState.GetLastError() != EvalOK)
  {
    st.SkipWithError(("script failed: " + script.substr(0, 60)).c_str());
    return;
  }
  benchmark::DoNotOptimize(result);
}

// x = [x, x] repeated: 2^levels paths through levels distinct arrays.
void BM_SetSharedArray(benchmark::State &st)
{
  std::string script = "x = []; for \"_i\" from 1 to " + std::to_string(st.range(0)) +
                       " do { x = [x, x] }; a = []; a set [0, x]; count a";
  for (auto _ : st) Run(st, script);
  GlobalGameState.VarResetGlobals();
}
BENCHMARK(BM_SetSharedArray)->Arg(16)->Arg(18)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// Recursion of range(0) levels, each doing 100 lookups of a name that lives
// far down the scope chain.
std::string Recursion(int depth, const char *body, const char *prelude)
{
  return std::string("f = { if (_this > 0) then { for \"_k\" from 1 to 100 do { ") + body +
         " }; (_this - 1) call f } }; 0 call { " + prelude + " " + std::to_string(depth) + " call f }; 1";
}
// A level assigns a local of the outermost scope (no private).
void BM_RecursionAssignOuterLocal(benchmark::State &st)
{
  std::string script = Recursion(static_cast<int>(st.range(0)), "_n = _n + 1", "_n = 0;");
  for (auto _ : st) Run(st, script);
}
// A level reads a local that the outermost caller made.
void BM_RecursionReadCallerLocal(benchmark::State &st)
{
  std::string script = Recursion(static_cast<int>(st.range(0)), "_r = _top", "_top = 1;");
  for (auto _ : st) Run(st, script);
}
// A level reads a global once a plain-named loop variable has been used.
void BM_RecursionReadGlobal(benchmark::State &st)
{
  GlobalGameState.EvaluateMultiple("for \"plainloopvar\" from 1 to 1 do {}");
  std::string script = Recursion(static_cast<int>(st.range(0)), "_r = g", "g = 1;");
  for (auto _ : st) Run(st, script);
  GlobalGameState.VarResetGlobals();
}
// Each level makes fresh locals after its call returns: the names are found
// in no scope of the chain, however deep it is.
void BM_RecursionFreshLocalsAfterTheCall(benchmark::State &st)
{
  std::string script = "f = { if (_this > 0) then { _l = (_this - 1) call f; _m = _l + 1; _m } else { 0 } }; " +
                       std::to_string(st.range(0)) + " call f";
  for (auto _ : st) Run(st, script);
  GlobalGameState.VarResetGlobals();
}
// 1,000 locals of the outermost call, each read once range(0) calls further
// in: time and memory stay those of the reads.
void BM_ManyNamesReadDeep(benchmark::State &st)
{
  std::string defs, reads;
  for (int i = 0; i < 1000; ++i)
  {
    defs += "_v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    reads += (i ? " + _v" : "_v") + std::to_string(i);
  }
  std::string script = "0 call { " + defs + "f = { if (_this > 0) then { (_this - 1) call f } else { " + reads +
                       " } }; " + std::to_string(st.range(0)) + " call f }";
  for (auto _ : st) Run(st, script);
  GlobalGameState.VarResetGlobals();
}
BENCHMARK(BM_RecursionAssignOuterLocal)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursionFreshLocalsAfterTheCall)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyNamesReadDeep)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursionReadCallerLocal)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursionReadGlobal)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// a - b for n numbers minus n numbers of which every other one is in a.
void BM_ArrayMinus(benchmark::State &st)
{
  std::string n = std::to_string(st.range(0));
  GlobalGameState.EvaluateMultiple(("a = []; b = []; for \"_i\" from 0 to " + n + " - 1 do { a set [_i, _i]; " +
                                    "b set [_i, 2 * _i] }")
                                     .c_str());
  for (auto _ : st) Run(st, "count (a - b)");
  GlobalGameState.VarResetGlobals();
}
BENCHMARK(BM_ArrayMinus)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

// The i-th of 2^16 names whose h * 33 + c hashes are all equal: "c0" and
// "ar" hash alike (99 * 33 + 48 == 97 * 33 + 114), in either case.
std::string CollidingName(int i)
{
  std::string name = "v";
  for (int bit = 0; bit < 16; ++bit) name += (i >> bit & 1) ? "ar" : "c0";
  return name;
}

// n globals set, then each read once.
void BM_CollidingGlobals(benchmark::State &st)
{
  int n = static_cast<int>(st.range(0));
  std::vector<RString> names;
  for (int i = 0; i < n; ++i) names.emplace_back(CollidingName(i).c_str());
  for (auto _ : st)
  {
    GameDataNamespace ns(nullptr, "");
    for (const RString &name : names) ns.VarSet(name, GameValue(1.0f), false);
    GameValue value;
    int found = 0;
    for (const RString &name : names) found += ns.VarGet(name, value);
    if (found != n) st.SkipWithError("a global went missing");
  }
}
BENCHMARK(BM_CollidingGlobals)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

// A script assigning n locals with such names, compiled: every name is
// interned once, in a table those names do not crowd.
void BM_CollidingLocalNames(benchmark::State &st)
{
  int n = static_cast<int>(st.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) text += "_" + CollidingName(i) + " = 1; ";
  for (auto _ : st)
  {
    Ref<GameDataCode> code = GlobalGameState.CompileCode(RString(text.c_str()), &DefaultNamespace);
    if (!code || !code->IsCompiled()) st.SkipWithError("compile failed");
  }
}
BENCHMARK(BM_CollidingLocalNames)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

// A config class of n entries with such names, parsed.
void BM_CollidingConfigEntries(benchmark::State &st)
{
  int n = static_cast<int>(st.range(0));
  std::string text = "class C\n{\n";
  for (int i = 0; i < n; ++i) text += "  " + CollidingName(i) + " = " + std::to_string(i) + ";\n";
  text += "};\n";
  for (auto _ : st)
  {
    ParamFile file;
    QIPreprocessedStream in(new QIStrStream(text.data(), static_cast<int>(text.size())));
    if (file.Parse(in) != LSNoError) st.SkipWithError("parse failed");
    ParamClass *cls = file.EntryAt(0)->GetLoadedClassInterface();
    if (!cls || cls->EntryCountRaw() != n) st.SkipWithError("entries went missing");
  }
}
BENCHMARK(BM_CollidingConfigEntries)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

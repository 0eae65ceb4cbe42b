// Name lookups in a large config class: linear scan against the name index,
// and number recognition of value texts.
#include <benchmark/benchmark.h>
#include <string>
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/Strings/numberScan.h"

// Fills one class with n int entries and times finding a single name in it, with or without a call
// to OptimizeFind beforehand; number scanning is timed on its own.
static void LookupIn(benchmark::State &state, bool indexed)
{
  ParamFile file;
  ParamClass *big = file.AddClass("Big");
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) big->Add(RStringB(("Entry" + std::to_string(i)).c_str()), i);
  if (indexed) big->OptimizeFind();
  // The last name added is the worst case for a scan from the front. For n = 1000 it is ENTRY999
  // against the stored Entry999, so a hit needs a comparison that ignores case.
  std::string probe = "ENTRY" + std::to_string(n - 1);
  for (auto _ : state) benchmark::DoNotOptimize(big->FindEntry(probe.c_str()));
  file.Clear();
}

static void BM_LookupLinear(benchmark::State &state) { LookupIn(state, false); }
static void BM_LookupIndexed(benchmark::State &state) { LookupIn(state, true); }
BENCHMARK(BM_LookupLinear)->Arg(16)->Arg(1000);
BENCHMARK(BM_LookupIndexed)->Arg(16)->Arg(1000);

static void BM_ScanFloat(benchmark::State &state)
{
  // One iteration scans all five texts, so the reported time covers five calls.
  const char *texts[] = {"1.5", "-0.25e3", "0x1F", "db6", "abc"};
  for (auto _ : state)
    for (const char *t : texts)
    {
      bool ok;
      benchmark::DoNotOptimize(ScanFloat(t, ok));
    }
}
BENCHMARK(BM_ScanFloat);

BENCHMARK_MAIN();

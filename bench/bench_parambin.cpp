// Writing and reading a config tree of 2000 classes (each with values and an
// array) in the binarized form, reading one class of many entries in both
// forms, and reading members of a bank of 500 files.
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/bankStream.h"
#include "engine/QStream/qstream.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Times the binarized config form and the bank reader on data made in code. The tree cases save
// with SaveBin into a memory stream and read it back with ParseBin; a single large class is also
// read as text for comparison. The bank case writes its own bank file, registers it under a prefix
// and opens members by their prefixed names.
void BuildTree(ParamFile &file)
{
  for (int c = 0; c < 2000; ++c)
  {
    ParamClass *cls = file.AddClass(RStringB(("Class" + std::to_string(c)).c_str()), true);
    cls->Add("scale", 1.5f);
    cls->Add("count", c);
    cls->Add("model", "\\data\\models\\thing.p3d");
    ParamEntry *arr = cls->AddArray("color").GetEntry();
    for (int i = 0; i < 4; ++i) arr->AddValue(0.25f * static_cast<float>(i));
  }
}

void SaveBinTree(benchmark::State &state)
{
  ParamFile file;
  BuildTree(file);
  for (auto _ : state)
  {
    QOStrStream out;
    file.SaveBin(out);
    benchmark::DoNotOptimize(out.pcount());
  }
  file.Clear();
}
BENCHMARK(SaveBinTree);

void ParseBinTree(benchmark::State &state)
{
  ParamFile file;
  BuildTree(file);
  QOStrStream out;
  file.SaveBin(out);
  file.Clear();
  for (auto _ : state)
  {
    QIStrStream in(out.str(), out.pcount());
    ParamFile back;
    benchmark::DoNotOptimize(back.ParseBin(in));
    back.Clear();
  }
  state.SetBytesProcessed(state.iterations() * out.pcount());
}
BENCHMARK(ParseBinTree);

// One class of n int entries, as config text.
std::string LargeClassText(int n)
{
  std::string text = "class Big\n{\n";
  for (int i = 0; i < n; ++i) text += "  entry" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  return text + "};\n";
}

// One large class read as config text or in the binarized form: both must
// take time linear in the number of entries.
void ReadLargeClass(benchmark::State &state, bool binarized)
{
  std::string text = LargeClassText(static_cast<int>(state.range(0)));
  QOStrStream bin;
  // The binarized input is made from the same text, so both variants read the same entries. This
  // happens once, outside the timed loop.
  if (binarized)
  {
    QIStrStream in(text.data(), static_cast<int>(text.size()));
    ParamFile file;
    file.Parse(in);
    file.SaveBin(bin);
    file.Clear();
  }
  for (auto _ : state)
  {
    ParamFile file;
    if (binarized)
    {
      QIStrStream in(bin.str(), bin.pcount());
      benchmark::DoNotOptimize(file.ParseBin(in));
    }
    else
    {
      QIStrStream in(text.data(), static_cast<int>(text.size()));
      benchmark::DoNotOptimize(file.Parse(in));
    }
    // Clearing sits inside the loop, so each time covers building the tree and emptying it again.
    file.Clear();
  }
  // Complexity() fits the measured times against this n, which is how growth faster than linear
  // would show.
  state.SetComplexityN(state.range(0));
}

void ParseTextLargeClass(benchmark::State &state) { ReadLargeClass(state, false); }
void ParseBinLargeClass(benchmark::State &state) { ReadLargeClass(state, true); }
BENCHMARK(ParseTextLargeClass)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ParseBinLargeClass)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->Complexity();

void BankLookups(benchmark::State &state)
{
  // 500 stored members of 100 bytes.
  std::vector<char> bank;
  // Appends v as four bytes, lowest first: 100 becomes 64 00 00 00 in hex.
  auto u32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) bank.push_back(static_cast<char>(v >> (8 * i))); };
  for (int m = 0; m < 500; ++m)
  {
    std::string name = "dir\\file" + std::to_string(m) + ".txt";
    bank.insert(bank.end(), name.begin(), name.end());
    bank.push_back(0);
    // Five numbers follow each name's closing zero. The last 100 must match the data bytes stored
    // per member below, or later members would be looked for at the wrong place.
    u32(0), u32(100), u32(0), u32(0), u32(100);
  }
  // An empty name with five zero fields ends the list of members; their data starts right after
  // it, in the same order.
  bank.push_back(0);
  for (int i = 0; i < 5; ++i) u32(0);
  bank.resize(bank.size() + 500 * 100, 'x');
  std::string path = "/tmp/bench_parambin_" + std::to_string(getpid()) + ".pbo";
  FILE *f = fopen(path.c_str(), "wb");
  fwrite(bank.data(), 1, bank.size(), f);
  fclose(f);
  // These switches are global to the process, so they are set back after the loop.
  BanksEnabled = true;
  PlainFilesAllowed = false;
  RegisterBank(path.c_str(), "bench\\");
  int m = 0;
  for (auto _ : state)
  {
    QIFStreamB in;
    // The counter wraps at 500, so iteration 500 opens file0.txt again. Building the name is part
    // of the measured time.
    in.AutoOpen(("bench\\dir\\file" + std::to_string(m++ % 500) + ".txt").c_str());
    benchmark::DoNotOptimize(in.Get());
  }
  ClearBanks();
  BanksEnabled = false;
  PlainFilesAllowed = true;
  remove(path.c_str());
}
BENCHMARK(BankLookups);
} // namespace

BENCHMARK_MAIN();

// Loading texture hints through the archive from a config tree built in
// code (with and without "items"), and matching file names against the list.
#include <benchmark/benchmark.h>
#include <string>
#include "engine/QStream/qstream.h"
#include "engine/ParamFile/paramFile.h"
#include "img/Procedural/converterConfig.h"
#include "img/Picture/textureHints.h"

static void BuildHints(ParamFile &file, int n, bool withItems)
{
  ParamClass *hints = file.AddClass("textureHints");
  if (withItems) hints->Add("items", n);
  for (int i = 0; i < n; ++i)
  {
    ParamClass *item = hints->AddClass(RStringB(("Item" + std::to_string(i)).c_str()));
    item->Add("name", RStringB(("*_k" + std::to_string(i) + ".*").c_str()));
    item->Add("format", "DXT5");
    item->Add("mipmapFilter", "NormalizeNormalMap");
    item->Add("limitSize", 1024);
    item->Add("channelSwizzleA", "R");
  }
}

static void LoadHints(benchmark::State &state, bool withItems)
{
  ParamFile file;
  BuildHints(file, static_cast<int>(state.range(0)), withItems);
  for (auto _ : state)
  {
    LoadTextureHints(ParamEntryHandle(&file, &file));
    benchmark::DoNotOptimize(TextureHintsList.Data());
    ClearTextureHints();
  }
  file.Clear();
}

static void BM_LoadHintsByName(benchmark::State &state) { LoadHints(state, true); }
static void BM_LoadHintsByEntry(benchmark::State &state) { LoadHints(state, false); }
BENCHMARK(BM_LoadHintsByName)->Arg(10)->Arg(200);
BENCHMARK(BM_LoadHintsByEntry)->Arg(10)->Arg(200);

static void ParseText(ParamFile &file, const std::string &text)
{
  QIStrStream in(text.data(), static_cast<int>(text.size()));
  file.Parse(in);
}

// Items that each inherit from the one before and set only their name:
// every other key is found, or missed, through the chain of bases.
static void BuildInheritingHints(ParamFile &file, int n)
{
  std::string text = "class textureHints\n{\n";
  for (int i = 0; i < n; ++i)
  {
    text += "class Item" + std::to_string(i);
    if (i > 0) text += ": Item" + std::to_string(i - 1);
    text += " { name = \"*_k" + std::to_string(i) + ".*\";";
    if (i == 0) text += " format = \"DXT5\"; limitSize = 1024;";
    text += " };\n";
  }
  text += "};\n";
  ParseText(file, text);
}

static void BM_LoadInheritingHints(benchmark::State &state)
{
  ParamFile file;
  BuildInheritingHints(file, static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    LoadTextureHints(ParamEntryHandle(&file, &file));
    benchmark::DoNotOptimize(TextureHintsList.Data());
    ClearTextureHints();
  }
  state.SetComplexityN(state.range(0));
  file.Clear();
}
BENCHMARK(BM_LoadInheritingHints)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The parse of those items alone: each class is linked to its base.
static void BM_ParseInheritingHints(benchmark::State &state)
{
  for (auto _ : state)
  {
    ParamFile file;
    BuildInheritingHints(file, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(file.GetEntryCount());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseInheritingHints)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// "items" and n classes Item0, Item1, ... read from text (the parse is
// linear): each item is found by name in a class of n + 1 entries.
static void BM_LoadHintsItemsFromText(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  std::string text = "class textureHints\n{\nitems = " + std::to_string(n) + ";\n";
  for (int i = 0; i < n; ++i)
    text += "class Item" + std::to_string(i) + " { name = \"*_k" + std::to_string(i) +
            ".*\"; format = \"DXT5\"; limitSize = 1024; mipmapFilter = \"FadeOut\"; };\n";
  text += "};\n";
  ParamFile file;
  ParseText(file, text);
  for (auto _ : state)
  {
    LoadTextureHints(ParamEntryHandle(&file, &file));
    benchmark::DoNotOptimize(TextureHintsList.Data());
    ClearTextureHints();
  }
  state.SetComplexityN(n);
  file.Clear();
}
BENCHMARK(BM_LoadHintsItemsFromText)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_FindHints(benchmark::State &state)
{
  ParamFile file;
  BuildHints(file, static_cast<int>(state.range(0)), true);
  LoadTextureHints(ParamEntryHandle(&file, &file));
  for (auto _ : state) benchmark::DoNotOptimize(FindTextureHints("data\\textures\\rock_unmatched.paa"));
  ClearTextureHints();
  file.Clear();
}
BENCHMARK(BM_FindHints)->Arg(10)->Arg(200);

BENCHMARK_MAIN();

// Page Down and Page Up through the document core in a folder of 20,000
// files: once with every file a texture, once with 200 textures among 19,800
// files of other kinds; and the first look of a document into such a folder,
// which lists it. The textures are 1 x 1 TGA files, so that opening one costs
// little beside finding it in its folder. The folder is left unchanged for a
// few seconds before the keys are pressed, as a folder that is only being
// looked at.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include "img/viewer/consoleViewerHost.h"
#include "img/viewer/morwickDoc.h"

namespace
{
const int FolderFiles = 20000;

bool WriteBytes(const std::string &path, const unsigned char *bytes, size_t size)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// A folder of FolderFiles files of which the first textures are 1 x 1 TGA
// files; removed with its files at the end.
class BrowsedFolder
{
  std::string _path;
  int _textures;

  std::string Name(int i) const
  {
    char name[32];
    snprintf(name, sizeof name, i < _textures ? "tex%05d.tga" : "other%05d.txt", i);
    return _path + "/" + name;
  }

public:
  explicit BrowsedFolder(int textures) : _textures(textures)
  {
    char pattern[] = "/tmp/bench_folderBrowse.XXXXXX";
    if (!mkdtemp(pattern)) abort();
    _path = pattern;
    // An uncompressed true-colour TGA: the 18-byte header and one BGRA pixel.
    const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 10, 20, 30, 255};
    for (int i = 0; i < FolderFiles; ++i)
      if (!WriteBytes(Name(i), tga, sizeof tga)) abort();
    // A folder changed a moment ago may change again within the same tick of
    // its time stamp, and the viewer lists such a folder again at every look;
    // the keys are pressed once it has been quiet for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  ~BrowsedFolder()
  {
    for (int i = 0; i < FolderFiles; ++i) unlink(Name(i).c_str());
    rmdir(_path.c_str());
  }
  std::string First() const { return Name(0); }
};

// One folder for each count of textures, made at its first use and removed
// when the program ends.
const BrowsedFolder &FolderWith(int textures)
{
  static std::map<int, std::unique_ptr<BrowsedFolder>> folders;
  std::unique_ptr<BrowsedFolder> &folder = folders[textures];
  if (!folder) folder = std::make_unique<BrowsedFolder>(textures);
  return *folder;
}

void BM_PageDownAndUp(benchmark::State &state)
{
  const BrowsedFolder &folder = FolderWith(int(state.range(0)));
  ConsoleViewerHost host;
  CMorwickDoc doc(host);
  if (!doc.OpenDocumentFile(folder.First())) abort();
  int key = 0;
  for (auto _ : state)
  {
    // Two keys down, then two up, so that every key opens another file.
    if (key++ % 4 < 2) doc.OnNextFile();
    else doc.OnPrevFile();
    benchmark::DoNotOptimize(doc.GetPathName().size());
  }
  state.counters["textures"] = double(doc.FolderList().Size());
}
BENCHMARK(BM_PageDownAndUp)->ArgName("textures")->Arg(FolderFiles)->Arg(200)->Unit(benchmark::kMillisecond);

// The first look of a document into the folder, which lists it.
void BM_FirstListing(benchmark::State &state)
{
  const BrowsedFolder &folder = FolderWith(int(state.range(0)));
  ConsoleViewerHost host;
  for (auto _ : state)
  {
    state.PauseTiming();
    {
      CMorwickDoc doc(host);
      if (!doc.OpenDocumentFile(folder.First())) abort();
      state.ResumeTiming();
      benchmark::DoNotOptimize(doc.ScanFolder());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstListing)->ArgName("textures")->Arg(FolderFiles)->Arg(200)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

// Opening a big texture as the shell command does (the file named on the
// command line) until the window has painted its first frame of it: a 4096 x
// 4096 DXT5 PAA with its mipmaps and an 8192 x 8192 PNG. Wall time on Qt's
// offscreen platform (set here unless QT_QPA_PLATFORM says otherwise), with
// a profile of its own in a temporary folder.
#include <benchmark/benchmark.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "bench/grainyGradient.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/qt/mainFrame.h"
#include "img/viewer/qt/morwickApp.h"
#include "img/viewer/qt/morwickViewWidget.h"

namespace
{
// The temporary folder of the run: the textures and the profile.
struct BenchFolder
{
  std::string path;
  BenchFolder()
  {
    char pattern[] = "/tmp/morwick_bench_open_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", path.c_str(), 1);
  }
  ~BenchFolder()
  {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

BenchFolder &Folder()
{
  static BenchFolder folder;
  return folder;
}

QApplication &App()
{
  static int argc = 1;
  static char name[] = "bench_openFirstFrame";
  static char *argv[] = {name, nullptr};
  static QApplication *app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Written once per run.
std::string Texture(const char *name, int side, TexFormat format)
{
  std::string path = Folder().path + "/" + name;
  if (!std::filesystem::exists(path))
  {
    Picture p = GrainyGradient(side);
    TextureHints hints;
    hints._format = format;
    if (p.Save(path.c_str(), format == TexFormDefault ? nullptr : &hints) != 0)
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
  }
  return path;
}

// Counts the paints of a widget once the document's file is in and the
// view's panes are built (both off the window's thread, which paints the
// empty view meanwhile).
struct PaintCounter : QObject
{
  const CMorwickDoc &doc;
  const CMorwickView &view;
  int paints = 0;
  PaintCounter(const CMorwickDoc &d, const CMorwickView &v) : doc(d), view(v) {}
  bool eventFilter(QObject *, QEvent *e) override
  {
    if (e->type() == QEvent::Paint && !doc.IsLoading() && !view.GetLeftBitmap().Empty()) ++paints;
    return false;
  }
};

void OpenToFirstFrame(benchmark::State &state, const std::string &path)
{
  App();
  int argc = 1;
  char name[] = "morwick";
  char *argv[] = {name, nullptr};
  for (auto _ : state)
  {
    {
      CMorwickApp app(argc, argv);
      app.OpenDisplay();
      app.InitInstance(path);
      // The view repaints with the texture once the events run.
      QWidget *viewport = app.MainFrame()->ViewWidget().viewport();
      PaintCounter counter(*app.Document(), app.MainFrame()->ViewWidget().View());
      viewport->installEventFilter(&counter);
      // As the program's event loop does: asleep until there is something to do.
      while (counter.paints == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      viewport->removeEventFilter(&counter);
      state.PauseTiming();
      app.MainFrame()->close();
      app.ExitInstance();
    }
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_OpenDxt5_4096(benchmark::State &state)
{
  OpenToFirstFrame(state, Texture("dxt5_4096.paa", 4096, TexFormDXT5));
}

void BM_OpenPng_8192(benchmark::State &state)
{
  OpenToFirstFrame(state, Texture("rgba_8192.png", 8192, TexFormDefault));
}

BENCHMARK(BM_OpenDxt5_4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenPng_8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace

BENCHMARK_MAIN();

// The window while a big texture is read, opened as the shell command opens
// it (an 8192 x 8192 PNG and an 8192 x 8192 DXT5 PAA): the time from a
// resize that arrives during the read to the view's next paint, and from a
// close that arrives during the read to the end of the process. The events
// come from another thread, as a window system's do, 150 ms after the
// program starts. Seven runs each; the median is the figure. Each run is a
// process of its own (forked from this one, which starts no thread and no
// toolkit), on Qt's offscreen platform, with a profile of its own in a
// temporary folder.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "bench/grainyGradient.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/qt/mainFrame.h"
#include "img/viewer/qt/morwickApp.h"
#include "img/viewer/qt/morwickViewWidget.h"

namespace
{
constexpr auto ArrivesAfter = std::chrono::milliseconds(150);
constexpr int Side = 8192;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The textures and the profile of the run, removed by the process that made
// them (the runs end as the program does, static objects and all).
struct BenchFolder
{
  std::string path;
  pid_t owner = getpid();
  BenchFolder()
  {
    char pattern[] = "/tmp/morwick_bench_alive_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", path.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  ~BenchFolder()
  {
    std::error_code ignored;
    if (!path.empty() && getpid() == owner) std::filesystem::remove_all(path, ignored);
  }
};

BenchFolder &Folder()
{
  static BenchFolder folder;
  return folder;
}

// Runs f in a child process and waits for it; f's result is the exit status.
template <class F>
int InChild(F f)
{
  pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Written once per run, in a child: the writer's threads stay out of this
// process, which forks the runs. Empty when it cannot be written.
std::string Texture(const char *name, TexFormat format)
{
  std::string path = Folder().path + "/" + name;
  if (std::filesystem::exists(path)) return path;
  int status = InChild([&] {
    Picture p = GrainyGradient(Side);
    TextureHints hints;
    hints._format = format;
    return p.Save(path.c_str(), format == TexFormDefault ? nullptr : &hints) == 0 ? 0 : 1;
  });
  if (status != 0) std::fprintf(stderr, "cannot write %s (%d)\n", path.c_str(), status);
  return status == 0 ? path : std::string();
}

// Records the first paint of the view once armed.
struct PaintWatch : QObject
{
  QWidget *viewport = nullptr;
  std::atomic<double> paintedAt{0};
  bool eventFilter(QObject *object, QEvent *e) override
  {
    if (viewport && object == viewport && e->type() == QEvent::Paint && paintedAt == 0) paintedAt = Now();
    return false;
  }
};

enum class Arrival
{
  Resize,
  Close,
};

// One run of the program on path; the event arrives during the read. The
// child writes what the parent cannot see to the pipe: for a resize, the
// seconds to the next paint; for a close, when it arrived.
double RunOnce(const std::string &path, Arrival arrival)
{
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0)
  {
    close(pipeEnds[0]);
    int argc = 1;
    char name[] = "morwick";
    char *argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    PaintWatch watch;
    qt.installEventFilter(&watch);
    double arrivedAt = 0;
    {
      CMorwickApp app(argc, argv);
      app.OpenDisplay();
      std::thread windowSystem([&] {
        std::this_thread::sleep_for(ArrivesAfter);
        arrivedAt = Now();
        if (arrival == Arrival::Close) (void)!write(pipeEnds[1], &arrivedAt, sizeof arrivedAt);
        QMetaObject::invokeMethod(&qt, [&] {
          CMainFrame &frame = *app.MainFrame();
          if (arrival == Arrival::Close)
          {
            frame.close();
            return;
          }
          watch.viewport = frame.ViewWidget().viewport();
          frame.resize(frame.width() + 64, frame.height() + 48);
        }, Qt::QueuedConnection);
        if (arrival == Arrival::Close) return;
        while (watch.paintedAt == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double repaint = watch.paintedAt - arrivedAt;
        (void)!write(pipeEnds[1], &repaint, sizeof repaint);
        QMetaObject::invokeMethod(&qt, [&] { app.MainFrame()->close(); }, Qt::QueuedConnection);
      });
      app.Run(path);
      windowSystem.join();
    }
    std::exit(0);
  }
  close(pipeEnds[1]);
  double value = -1;
  if (read(pipeEnds[0], &value, sizeof value) != sizeof value) value = -1;
  close(pipeEnds[0]);
  waitpid(pid, nullptr, 0);
  if (arrival == Arrival::Close && value > 0) value = Now() - value;
  return value;
}

void Measure(benchmark::State &state, const std::string &path, Arrival arrival)
{
  if (path.empty())
  {
    state.SkipWithError("no texture");
    return;
  }
  for (auto _ : state)
  {
    double seconds = RunOnce(path, arrival);
    if (seconds < 0)
    {
      state.SkipWithError("the run failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_ResizeToRepaint_Png8192(benchmark::State &state)
{
  Measure(state, Texture("rgba_8192.png", TexFormDefault), Arrival::Resize);
}
void BM_ResizeToRepaint_Dxt5Paa8192(benchmark::State &state)
{
  Measure(state, Texture("dxt5_8192.paa", TexFormDXT5), Arrival::Resize);
}
void BM_CloseToProcessEnd_Png8192(benchmark::State &state)
{
  Measure(state, Texture("rgba_8192.png", TexFormDefault), Arrival::Close);
}
void BM_CloseToProcessEnd_Dxt5Paa8192(benchmark::State &state)
{
  Measure(state, Texture("dxt5_8192.paa", TexFormDXT5), Arrival::Close);
}

#define MORWICK_RUNS(f) \
  BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)
MORWICK_RUNS(BM_ResizeToRepaint_Png8192);
MORWICK_RUNS(BM_ResizeToRepaint_Dxt5Paa8192);
MORWICK_RUNS(BM_CloseToProcessEnd_Png8192);
MORWICK_RUNS(BM_CloseToProcessEnd_Dxt5Paa8192);
} // namespace

BENCHMARK_MAIN();

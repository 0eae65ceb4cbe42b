// The window while a big texture is read and shown, opened as the shell
// command opens it (an 8192 x 8192 PNG, baseline JPEG and DXT5 PAA):
// - the time from a resize that arrives during the read to the view's next
//   paint, and from a close that arrives during the read to the end of the
//   process (both 150 ms after the program starts);
// - the time from a close that arrives right as the read ends (the first
//   event the window's thread handles once the document has the levels) to
//   the end of the process;
// - the largest gap between two paints of the view from its first paint to
//   its first frame of the file, while the window is resized every 5 ms.
// The events come from another thread, as a window system's do. Seven runs
// each; the median is the figure. Each run is a process of its own (forked
// from this one, which starts no thread and no toolkit), on Qt's offscreen
// platform, with a profile of its own in a temporary folder.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include "bench/grainyGradient.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/qt/mainFrame.h"
#include "img/viewer/qt/morwickApp.h"
#include "img/viewer/qt/morwickViewWidget.h"

namespace
{
constexpr auto ArrivesAfter = std::chrono::milliseconds(150);
constexpr auto ResizeEvery = std::chrono::milliseconds(5);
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

// A baseline JPEG of the picture's colours, written with libjpeg (the
// program has no JPEG writer). False when it cannot be written.
bool WriteJpeg(const Picture &p, const std::string &path)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = p.Width();
  c.image_height = p.Height();
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(p.Width()) * 3);
  while (c.next_scanline < c.image_height)
  {
    const PackedColor *src = p.Pixels() + static_cast<size_t>(c.next_scanline) * p.Width();
    for (int x = 0; x < p.Width(); ++x)
    {
      row[3 * x] = static_cast<unsigned char>(src[x].R8());
      row[3 * x + 1] = static_cast<unsigned char>(src[x].G8());
      row[3 * x + 2] = static_cast<unsigned char>(src[x].B8());
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return fclose(f) == 0;
}

// Written once per run, in a child: the writer's threads stay out of this
// process, which forks the runs. Empty when it cannot be written.
std::string Texture(const char *name, TexFormat format)
{
  std::string path = Folder().path + "/" + name;
  if (std::filesystem::exists(path)) return path;
  int status = InChild([&] {
    Picture p = GrainyGradient(Side);
    if (path.ends_with(".jpg")) return WriteJpeg(p, path) ? 0 : 1;
    TextureHints hints;
    hints._format = format;
    return p.Save(path.c_str(), format == TexFormDefault ? nullptr : &hints) == 0 ? 0 : 1;
  });
  if (status != 0) std::fprintf(stderr, "cannot write %s (%d)\n", path.c_str(), status);
  return status == 0 ? path : std::string();
}

// What the run's window thread sees, through an event filter on the whole
// application: the view's paints and the status bar's texts.
struct Watch : QObject
{
  QWidget *viewport = nullptr;
  const CMorwickView *view = nullptr;
  // Set once the view's first paint after a resize is seen.
  std::atomic<double> paintedAt{0};
  // The largest gap between two paints of the view, set at its first frame
  // of the file.
  std::atomic<double> largestGap{0};
  double lastPaint = 0, gap = 0;
  bool measureGaps = false;
  // Called on the window's thread when the status bar turns from
  // "Loading ..." to "Ready": the document has the levels.
  std::function<void()> onLevelsIn;
  bool loading = false;

  bool eventFilter(QObject *object, QEvent *e) override
  {
    if (e->type() != QEvent::Paint) return false;
    if (auto *label = qobject_cast<QLabel *>(object); label && onLevelsIn)
    {
      const QString text = label->text();
      if (text.startsWith(QStringLiteral("Loading "))) loading = true;
      else if (loading && text == QStringLiteral("Ready"))
      {
        loading = false;
        std::exchange(onLevelsIn, nullptr)();
      }
    }
    if (!viewport || object != viewport) return false;
    const double now = Now();
    if (paintedAt == 0) paintedAt = now;
    if (measureGaps && largestGap == 0)
    {
      if (lastPaint > 0) gap = std::max(gap, now - lastPaint);
      lastPaint = now;
      // The paint that shows the file's pixels ends the measure.
      if (!view->GetLeftBitmap().Empty()) largestGap = std::max(gap, 1e-9);
    }
    return false;
  }
};

enum class Arrival
{
  Resize,     // a resize during the read: seconds to the next paint
  Close,      // a close during the read: seconds to the process end
  CloseAfter, // a close as the read ends: seconds to the process end
  Resizing,   // a resize every 5 ms: the largest gap between paints
};

// One run of the program on path with one kind of event. The child writes
// to the pipe what the parent cannot see: for a close, when it arrived; else
// the figure itself.
double RunOnce(const std::string &path, Arrival arrival)
{
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0)
  {
    close(pipeEnds[0]);
    auto report = [&](double value) { (void)!write(pipeEnds[1], &value, sizeof value); };
    int argc = 1;
    char name[] = "morwick";
    char *argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    Watch watch;
    qt.installEventFilter(&watch);
    std::atomic<bool> done{false};
    {
      CMorwickApp app(argc, argv);
      app.OpenDisplay();
      // The frame is made once the program runs.
      auto frame = [&]() -> CMainFrame & { return *app.MainFrame(); };
      auto closeFrame = [&] { QMetaObject::invokeMethod(&qt, [&] { frame().close(); }, Qt::QueuedConnection); };
      auto resizeFrame = [&](int step) {
        QMetaObject::invokeMethod(&qt, [&, step] {
          const int grow = step & 1 ? 1 : -1;
          frame().resize(frame().width() + 64 * grow, frame().height() + 48 * grow);
        }, Qt::QueuedConnection);
      };
      // The first task of the event loop, before the window's own events.
      QMetaObject::invokeMethod(&qt, [&] {
        watch.view = &frame().ViewWidget().View();
        if (arrival == Arrival::Resizing) watch.viewport = frame().ViewWidget().viewport();
      }, Qt::QueuedConnection);
      watch.measureGaps = arrival == Arrival::Resizing;
      if (arrival == Arrival::CloseAfter)
        watch.onLevelsIn = [&] {
          report(Now());
          closeFrame();
        };
      std::thread windowSystem([&] {
        switch (arrival)
        {
        case Arrival::Close:
          std::this_thread::sleep_for(ArrivesAfter);
          report(Now());
          closeFrame();
          break;
        case Arrival::Resize:
        {
          std::this_thread::sleep_for(ArrivesAfter);
          const double arrivedAt = Now();
          QMetaObject::invokeMethod(&qt, [&] {
            watch.viewport = frame().ViewWidget().viewport();
            frame().resize(frame().width() + 64, frame().height() + 48);
          }, Qt::QueuedConnection);
          while (watch.paintedAt == 0 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          report(watch.paintedAt - arrivedAt);
          closeFrame();
          break;
        }
        case Arrival::Resizing:
          for (int step = 0; watch.largestGap == 0 && !done; ++step)
          {
            resizeFrame(step);
            std::this_thread::sleep_for(ResizeEvery);
          }
          report(watch.largestGap);
          closeFrame();
          break;
        case Arrival::CloseAfter: break;
        }
      });
      app.Run(path);
      done = true;
      windowSystem.join();
    }
    std::exit(0);
  }
  close(pipeEnds[1]);
  double value = -1;
  if (read(pipeEnds[0], &value, sizeof value) != sizeof value) value = -1;
  close(pipeEnds[0]);
  waitpid(pid, nullptr, 0);
  const bool closes = arrival == Arrival::Close || arrival == Arrival::CloseAfter;
  if (closes && value > 0) value = Now() - value;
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

std::string Png() { return Texture("rgba_8192.png", TexFormDefault); }
std::string Jpeg() { return Texture("rgb_8192.jpg", TexFormDefault); }
std::string Dxt5Paa() { return Texture("dxt5_8192.paa", TexFormDXT5); }

#define MORWICK_RUNS(measure, arrival, file)                                                          \
  void BM_##measure##_##file(benchmark::State &state) { Measure(state, file(), Arrival::arrival); } \
  BENCHMARK(BM_##measure##_##file)                                                                   \
    ->Unit(benchmark::kMillisecond)                                                                  \
    ->UseManualTime()                                                                                \
    ->Iterations(1)                                                                                  \
    ->Repetitions(7)                                                                                 \
    ->ReportAggregatesOnly(true)
#define MORWICK_FILES(measure, arrival) \
  MORWICK_RUNS(measure, arrival, Png);  \
  MORWICK_RUNS(measure, arrival, Jpeg); \
  MORWICK_RUNS(measure, arrival, Dxt5Paa)
MORWICK_FILES(ResizeToRepaint, Resize);
MORWICK_FILES(CloseToProcessEnd, Close);
MORWICK_FILES(CloseAfterReadToProcessEnd, CloseAfter);
MORWICK_FILES(LargestPaintGapWhileResizing, Resizing);
} // namespace

BENCHMARK_MAIN();

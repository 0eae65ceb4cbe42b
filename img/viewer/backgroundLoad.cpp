#include "img/viewer/backgroundLoad.h"
#include <algorithm>
#include <atomic>
#include <new>
#include "img/Picture/readProgress.h"
#include "img/viewer/viewerHost.h"
#include "img/viewer/workHold.h"

namespace
{
WorkHold &Hold()
{
  static WorkHold hold;
  return hold;
}
} // namespace

struct BackgroundLoadState
{
  using Progress = BackgroundLoad::Progress;
  using Done = BackgroundLoad::Done;

  ViewerHost &host;
  const std::string path;
  const int count;
  const Progress progress;
  const Done done;
  // Set on the window's thread; the reader looks at it at every step.
  std::atomic<bool> stop{false};
  // The window's thread alone: the load has ended, what it posted is void.
  bool ended = false;
  // The reader's until it posts the end.
  std::vector<LoadedLevel> levels;
  std::vector<std::optional<LayerColors>> colors;
  int percent = 0;

  BackgroundLoadState(ViewerHost &h, const std::string &p, int c, Progress pr, Done d)
    : host(h), path(p), count(c), progress(std::move(pr)), done(std::move(d))
  {
  }
};

namespace
{
// What the reader hears of the read: the percentage goes to the window's
// thread when it changes; the stop and the tests' hold answer the step.
class ReadReport : public ReadProgress
{
  std::shared_ptr<BackgroundLoadState> _shared;

public:
  explicit ReadReport(std::shared_ptr<BackgroundLoadState> shared) : _shared(std::move(shared)) {}
  bool Step(int64_t done, int64_t total) override;
};
} // namespace

bool ReadReport::Step(int64_t done, int64_t total)
{
  BackgroundLoadState &s = *_shared;
  const int percent = total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 100 / total, 0, 100)) : 0;
  Hold().Pass(percent, s.stop);
  if (s.stop) return false;
  if (percent != s.percent)
  {
    s.percent = percent;
    s.host.PostToWindowThread([shared = _shared, percent] {
      if (!shared->ended) shared->progress(percent);
    });
  }
  return true;
}

BackgroundLoad::BackgroundLoad(ViewerHost &host, const std::string &path, int count, Progress progress, Done done)
  : _shared(std::make_shared<BackgroundLoadState>(host, path, count, std::move(progress), std::move(done)))
{
  auto read = [shared = _shared] {
    ReadReport report(shared);
    std::vector<LoadedLevel> levels;
    std::vector<std::optional<LayerColors>> colors;
    try
    {
      if (report.Step(0, 1)) levels = ReadFileLevels(shared->path.c_str(), shared->count, &report);
      colors.resize(levels.size());
      for (size_t level = 0; level < levels.size() && !shared->stop; ++level)
      {
        LayerColors measured;
        if (levels[level].result >= 0 && MeasureReadColors(levels[level].picture, level == 0, measured))
          colors[level] = measured;
      }
    }
    catch (const std::bad_alloc &)
    {
      // No levels: the file counts as unreadable.
      levels.clear();
      colors.clear();
    }
    if (shared->stop) return;
    shared->levels = std::move(levels);
    shared->colors = std::move(colors);
    shared->host.PostToWindowThread([shared] {
      if (shared->ended) return;
      shared->ended = true;
      shared->done(shared->levels, shared->colors);
    });
  };
  // Without a thread to be had, the window waits for the read.
  if (!_reader.Start(read)) read();
}

BackgroundLoad::~BackgroundLoad()
{
  _shared->ended = true;
  Hold().Stop(_shared->stop);
}

void BackgroundLoad::HoldReadsAt(int percent) { Hold().HoldAt(percent); }

int BackgroundLoad::HeldReads() { return Hold().Waiting(); }

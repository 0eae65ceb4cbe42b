#include "img/viewer/backgroundLoad.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include "img/Picture/readProgress.h"
#include "img/viewer/viewerHost.h"

namespace
{
// The tests' hold on every read.
struct ReadHold
{
  std::mutex mutex;
  std::condition_variable changed;
  int at = -1;
  int waiting = 0;
};

ReadHold &Hold()
{
  static ReadHold hold;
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
  {
    ReadHold &hold = Hold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    auto free = [&] { return hold.at < 0 || percent < hold.at || s.stop; };
    if (!free())
    {
      ++hold.waiting;
      hold.changed.wait(lock, free);
      --hold.waiting;
    }
  }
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
    try
    {
      if (report.Step(0, 1)) levels = ReadFileLevels(shared->path.c_str(), shared->count, &report);
    }
    catch (const std::bad_alloc &)
    {
      // No levels: the file counts as unreadable.
      levels.clear();
    }
    if (shared->stop) return;
    shared->levels = std::move(levels);
    shared->host.PostToWindowThread([shared] {
      if (shared->ended) return;
      shared->ended = true;
      shared->done(shared->levels);
    });
  };
  // Without a thread to be had, the window waits for the read.
  if (!_reader.Start(read)) read();
}

BackgroundLoad::~BackgroundLoad()
{
  _shared->ended = true;
  {
    // Under the hold's lock, so that a read waiting at it sees the stop.
    std::lock_guard<std::mutex> lock(Hold().mutex);
    _shared->stop = true;
  }
  Hold().changed.notify_all();
}

void BackgroundLoad::HoldReadsAt(int percent)
{
  {
    std::lock_guard<std::mutex> lock(Hold().mutex);
    Hold().at = percent;
  }
  Hold().changed.notify_all();
}

int BackgroundLoad::HeldReads()
{
  std::lock_guard<std::mutex> lock(Hold().mutex);
  return Hold().waiting;
}

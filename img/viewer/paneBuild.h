#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include "essentials/Threads/keptThreads.h"
#include "img/viewer/viewPanes.h"

class ViewerHost;
struct PaneBuildState;

// The view's panes rebuilt on a thread of their own while the window's
// thread goes on (for a host that posts tasks to it): the window stays alive
// while the display bitmaps of a big texture are built. The build works on
// panes of its own (sharing the pictures of the view's, which nothing
// changes) and hands them to the window's thread as a posted task at the
// end. Destroying the build stops it at its next band of rows and waits for
// its thread; nothing it posted runs after.
class PaneBuild
{
public:
  using Done = std::function<void(ViewPanes &built)>;

  PaneBuild(ViewerHost &host, PictureData &layer, const PaneOrder &order, ViewPanes panes, Done done);
  ~PaneBuild();
  PaneBuild(const PaneBuild &) = delete;
  PaneBuild &operator=(const PaneBuild &) = delete;

  const PaneOrder &Order() const;

  // Whether a rebuild of order from layer is worth a thread: a host that
  // posts tasks, a layer of 32-bit pixels of at least OffThreadPixels() and
  // no pane through the PAA writer (whose settings are process-wide).
  static bool Worthwhile(const ViewerHost &host, const Picture &layer, const PaneOrder &order);
  static uint64_t OffThreadPixels();
  // Tests build small pictures off the thread too (0), or go back (-1 for
  // the default).
  static void SetOffThreadPixels(int64_t pixels);
  // Tests hold the builds before they begin (true) until the hold is lifted
  // or they are stopped.
  static void HoldBuilds(bool hold);
  // The builds waiting at the hold now.
  static int HeldBuilds();

private:
  std::shared_ptr<PaneBuildState> _shared;
  // Last: its end waits for the build, before the rest goes.
  KeptThreads::Group _builder;
};

#include "img/viewer/paneBuild.h"
#include <new>
#include "img/viewer/viewerHost.h"
#include "img/viewer/workHold.h"

namespace
{
// Below this many pixels (1024 x 1024) a rebuild takes a few milliseconds:
// it runs in line.
constexpr uint64_t DefaultOffThreadPixels = uint64_t(1) << 20;
std::atomic<uint64_t> offThreadPixels{DefaultOffThreadPixels};

WorkHold &Hold()
{
  static WorkHold hold;
  return hold;
}
} // namespace

struct PaneBuildState
{
  ViewerHost &host;
  // Held here, so that it outlives the document's layers while the build
  // reads it.
  const Ref<PictureData> layer;
  const PaneOrder order;
  ViewPanes panes;
  const PaneBuild::Done done;
  // Set on the window's thread; the build looks at it at every band.
  std::atomic<bool> stop{false};
  // The window's thread alone: the build has ended, what it posted is void.
  bool ended = false;

  PaneBuildState(ViewerHost &h, PictureData &l, const PaneOrder &o, ViewPanes p, PaneBuild::Done d)
    : host(h), layer(&l), order(o), panes(std::move(p)), done(std::move(d))
  {
  }
};

PaneBuild::PaneBuild(ViewerHost &host, PictureData &layer, const PaneOrder &order, ViewPanes panes, Done done)
  : _shared(std::make_shared<PaneBuildState>(host, layer, order, std::move(panes), std::move(done)))
{
  auto build = [shared = _shared] {
    Hold().Pass(0, shared->stop);
    try
    {
      // No pane of a build off the thread goes through the writer: nothing
      // to say on the way.
      if (!shared->stop) BuildPanes(shared->panes, *shared->layer, shared->order, [](TexFormat) {}, &shared->stop);
    }
    catch (const std::bad_alloc &)
    {
      // Memory short: the panes are handed over as far as they came.
    }
    if (shared->stop) return;
    shared->host.PostToWindowThread([shared] {
      if (shared->ended) return;
      shared->ended = true;
      shared->done(shared->panes);
    });
  };
  // Without a thread to be had, the window waits for the build.
  if (!_builder.Start(build)) build();
}

PaneBuild::~PaneBuild()
{
  _shared->ended = true;
  Hold().Stop(_shared->stop);
}

const PaneOrder &PaneBuild::Order() const { return _shared->order; }

bool PaneBuild::Worthwhile(const ViewerHost &host, const Picture &layer, const PaneOrder &order)
{
  return host.PostsToWindowThread() && layer.HasPixels() && layer.PixelCount() >= OffThreadPixels() &&
         !order.Converts(layer);
}

uint64_t PaneBuild::OffThreadPixels() { return offThreadPixels; }

void PaneBuild::SetOffThreadPixels(int64_t pixels)
{
  offThreadPixels = pixels < 0 ? DefaultOffThreadPixels : static_cast<uint64_t>(pixels);
}

void PaneBuild::HoldBuilds(bool hold) { Hold().HoldAt(hold ? 0 : -1); }

int PaneBuild::HeldBuilds() { return Hold().Waiting(); }

#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "essentials/Threads/keptThreads.h"
#include "img/Picture/pictureLevels.h"
#include "img/viewer/layerColors.h"

class ViewerHost;
struct BackgroundLoadState;

// The levels of a file read on a thread of their own while the window's
// thread goes on (for a host that posts tasks to it): the window stays alive
// while a big texture is read. The read's news reaches the window's thread
// as posted tasks: the percentage read whenever it changes, and at the end
// the levels with their colours, measured on the reader's thread too (see
// MeasureReadColors; none for a level not measured). Destroying the load
// stops the read at its next row, band of blocks or level and waits for its
// thread; nothing it posted runs after.
class BackgroundLoad
{
public:
  using Progress = std::function<void(int percent)>;
  using Done =
    std::function<void(std::vector<LoadedLevel> &levels, const std::vector<std::optional<LayerColors>> &colors)>;

  // Reads levels 0 to count - 1 of path, as ReadFileLevels does.
  BackgroundLoad(ViewerHost &host, const std::string &path, int count, Progress progress, Done done);
  ~BackgroundLoad();
  BackgroundLoad(const BackgroundLoad &) = delete;
  BackgroundLoad &operator=(const BackgroundLoad &) = delete;

  // Tests hold the reads: a read that comes to percent or beyond (0: before
  // it begins) waits there until the hold is lifted (-1) or it is stopped.
  static void HoldReadsAt(int percent);
  // The reads waiting at the hold now.
  static int HeldReads();

private:
  std::shared_ptr<BackgroundLoadState> _shared;
  // Last: its end waits for the read, before the rest goes.
  KeptThreads::Group _reader;
};

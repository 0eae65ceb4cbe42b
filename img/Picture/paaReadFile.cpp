#include "engine/QStream/qstream.h"
#include "img/Picture/paaReadWalk.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"

using namespace PaaRead;

namespace
{
// A stop holds for the rest of the read, through every layout tried, without
// asking again.
class StopLatch : public ReadProgress
{
  ReadProgress *_heard;
  bool _stopped = false;

public:
  explicit StopLatch(ReadProgress *heard) : _heard(heard) {}
  bool Step(int64_t done, int64_t total) override
  {
    _stopped = _stopped || !_heard->Step(done, total);
    return !_stopped;
  }
};
} // namespace

bool LevelWalk::GoesOn(const QIStream &in) const { return ReadGoesOn(_progress, in.TellG(), in.GetDataSize()); }

std::vector<LoadedLevel> LoadPaaLevels(QIStream &in, int first, int count, bool isPaa, const Picture &base,
                                       ReadProgress *progress)
{
  std::vector<LoadedLevel> levels(static_cast<size_t>(count > 0 ? count : 0));
  if (levels.empty()) return levels;
  if (first < 0)
  {
    for (LoadedLevel &level : levels) level.picture = base;
    return levels;
  }
  const unsigned start = static_cast<unsigned>(in.TellG());
  StopLatch latch(progress);
  if (progress) progress = &latch;
  LevelWalk typed(first, levels, progress);
  ReadTypedLevels(in, typed, base);
  // The levels that one layout fails are tried in the next, from where the
  // file begins: ".paa" tries the legacy ARGB4444 layout, both try P8 last
  // (a palette texture written under ".paa" has that layout).
  auto tryNext = [&](void (*read)(QIStream &, LevelWalk &, const Picture &)) {
    size_t from = 0;
    while (from < levels.size() && levels[from].result != -1) ++from;
    if (from == levels.size()) return;
    std::vector<LoadedLevel> next(levels.size() - from);
    LevelWalk walk(first + static_cast<int>(from), next, progress);
    in.clear();
    in.SeekG(start);
    read(in, walk, base);
    for (size_t i = from; i < levels.size(); ++i)
      if (levels[i].result == -1) levels[i] = std::move(next[i - from]);
  };
  if (isPaa) tryNext(ReadLegacyLevels);
  tryNext(ReadP8Levels);
  return levels;
}

int Picture::LoadPaaStream(QIStream &in, int level, bool isPaa, ReadProgress *progress)
{
  Clear();
  std::vector<LoadedLevel> levels = LoadPaaLevels(in, level, 1, isPaa, *this, progress);
  *this = std::move(levels[0].picture);
  return levels[0].result;
}

int LoadPaaFile(Picture &pic, const char *fileName, int level, bool isPaa, ReadProgress *progress)
{
  // A file that does not open reaches the reader as a failed, empty stream.
  QIFStream in;
  in.Open(fileName);
  return pic.LoadPaaStream(in, level, isPaa, progress);
}

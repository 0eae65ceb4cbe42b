#pragma once
#include <vector>
#include "img/Picture/pictureLevels.h"
#include "img/Picture/readProgress.h"

// The walk of one PAA or PAC layout over the levels of a stream (the pieces
// of LoadPaaLevels): each layout reads the levels in order, and hands every
// wanted one over as a read of that level alone would leave it.
namespace PaaRead
{
class LevelWalk
{
  int _first;
  std::vector<LoadedLevel> &_levels;
  ReadProgress *_progress;

public:
  // levels[i] receives level first + i; progress (may be null) hears how
  // far the stream is read.
  LevelWalk(int first, std::vector<LoadedLevel> &levels, ReadProgress *progress = nullptr)
    : _first(first), _levels(levels), _progress(progress)
  {
  }
  ReadProgress *Progress() const { return _progress; }
  // Tells the progress where the stream stands, before a level; false once
  // the read is to stop (the layout then fails the levels left).
  bool GoesOn(const QIStream &in) const;
  bool Wants(int level) const { return level >= _first; }
  int Last() const { return _first + static_cast<int>(_levels.size()) - 1; }
  void Give(int level, int result, Picture &&picture)
  {
    if (Wants(level) && level <= Last()) _levels[static_cast<size_t>(level - _first)] = {result, std::move(picture)};
  }
  // The walk ends at level: it and every level after it get the same answer.
  void GiveRest(int level, int result, const Picture &picture)
  {
    for (int i = level; i <= Last(); ++i) Give(i, result, Picture(picture));
  }
};

// The three layouts, each read from where the stream stands. The typed and
// the legacy layout leave failed levels for the next layout to try (their
// pictures do not matter); the P8 layout, tried last, gives every answer.
void ReadTypedLevels(QIStream &in, LevelWalk &walk, const Picture &base);
void ReadLegacyLevels(QIStream &in, LevelWalk &walk, const Picture &base);
void ReadP8Levels(QIStream &in, LevelWalk &walk, const Picture &base);
} // namespace PaaRead

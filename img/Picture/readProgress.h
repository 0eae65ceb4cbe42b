#pragma once
#include <cstdint>

// What a long read of a picture file tells its caller, and how the caller
// stops it: the read calls Step on its own thread as it goes, with the work
// done so far of the whole (rows, bytes: units of the read's own). False
// stops the read; it then fails as a read whose file gave out does.
class ReadProgress
{
public:
  virtual ~ReadProgress() = default;
  virtual bool Step(int64_t done, int64_t total) = 0;
};

// Step of a read that may have no one to tell (null): true then.
inline bool ReadGoesOn(ReadProgress *progress, int64_t done, int64_t total)
{
  return !progress || progress->Step(done, total);
}

// One part of a read, reported as the stretch from..from + span of the
// whole's total.
class ReadProgressPart : public ReadProgress
{
  ReadProgress *_whole;
  int64_t _from, _span, _total;

public:
  ReadProgressPart(ReadProgress *whole, int64_t from, int64_t span, int64_t total)
    : _whole(whole), _from(from), _span(span), _total(total)
  {
  }
  bool Step(int64_t done, int64_t total) override
  {
    return ReadGoesOn(_whole, _from + (total > 0 ? _span * done / total : 0), _total);
  }
};

#pragma once
#include "img/Picture/readyCount.h"

// The rows of a picture that one thread decodes while others read the rows
// already done: how many leading rows are final, and the outcome once the
// whole file has been read (or given up).
class ArrivingRows
{
public:
  // opaque: the file has no alpha, so every pixel will be opaque.
  explicit ArrivingRows(bool opaque) : _opaque(opaque) {}

  bool Opaque() const { return _opaque; }
  // At least rows leading rows are final.
  void Set(int rows) { _rows.Set(static_cast<size_t>(std::max(rows, 0))); }
  // The decoder is done with the pixels: ok when the whole file was read and
  // checked. After a failure every row is still written (the decoder clears
  // the ones it did not reach), so readers never see indeterminate bytes:
  // every row is final from here on.
  void Finish(bool ok)
  {
    _ok = ok;
    _rows.Set(ReadyCount::All);
    _end.Set(1);
  }
  // Blocks until rows leading rows are final or the decoder has finished.
  void WaitFor(int rows) const { _rows.WaitFor(static_cast<size_t>(std::max(rows, 0))); }
  // Blocks until the decoder has finished; true when the file was read whole.
  bool WaitForEnd() const
  {
    _end.WaitFor(1);
    return _ok;
  }

private:
  const bool _opaque;
  // Those who wait for the end are not woken by the rows before it.
  ReadyCount _rows, _end;
  bool _ok = false; // written before the end is set, read after waiting for it
};

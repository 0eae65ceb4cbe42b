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
  // checked. After a failure the rows it did not reach are left unwritten:
  // they never become final, and whoever waits for them is woken and told.
  void Finish(bool ok)
  {
    if (ok) _rows.Set(ReadyCount::All);
    else _rows.Fail();
    _end.Set(1);
  }
  // Blocks until rows leading rows are final (true) or the decoder has given
  // up before them (false: they are never to be read).
  bool WaitFor(int rows) const { return _rows.WaitFor(static_cast<size_t>(std::max(rows, 0))); }
  // Blocks until the decoder has finished; true when the file was read whole.
  bool WaitForEnd() const
  {
    _end.WaitFor(1);
    return !_rows.Failed();
  }

private:
  const bool _opaque;
  // Those who wait for the end are not woken by the rows before it.
  ReadyCount _rows, _end;
};

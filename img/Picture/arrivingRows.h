#pragma once
#include <condition_variable>
#include <mutex>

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
  void Set(int rows)
  {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (rows <= _rows) return;
      _rows = rows;
    }
    _changed.notify_all();
  }
  // The decoder is done with the pixels: ok when the whole file was read and
  // checked. After a failure every row is still written (the decoder clears
  // the ones it did not reach), so readers never see indeterminate bytes.
  void Finish(bool ok)
  {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _finished = true;
      _ok = ok;
    }
    _changed.notify_all();
  }
  // Blocks until rows leading rows are final or the decoder has finished.
  void WaitFor(int rows) const
  {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return _finished || _rows >= rows; });
  }
  // Blocks until the decoder has finished; true when the file was read whole.
  bool WaitForEnd() const
  {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return _finished; });
    return _ok;
  }

private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  const bool _opaque;
  int _rows = 0;
  bool _finished = false;
  bool _ok = false;
};

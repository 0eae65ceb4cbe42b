#pragma once
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

// Buffers given back after use and kept, up to a limit, for the next taker:
// a fresh buffer costs the first touch of every page, more than the work on
// small inputs. Shared by threads. Make the pool once and never destroy it,
// since work on other threads may still give buffers back while the process
// ends.
template <class T>
class KeptSpares
{
  std::mutex _lock;
  std::vector<T> _free;
  size_t _limit;

public:
  explicit KeptSpares(size_t limit) : _limit(limit) {}

  // A kept buffer, or an empty one when none is kept.
  T Take()
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (_free.empty()) return T();
    T item = std::move(_free.back());
    _free.pop_back();
    return item;
  }

  // Keeps item unless the pool is full (or item is empty).
  void Give(T item)
  {
    if (!item) return;
    std::lock_guard<std::mutex> hold(_lock);
    if (_free.size() < _limit) _free.push_back(std::move(item));
  }
};

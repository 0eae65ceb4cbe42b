#pragma once
#include <cstring>
#include <new>
#include <type_traits>
#include "essentials/Memory/largeBlocks.h"
#include "essentials/Memory/memoryBudget.h"

// A growable array of trivially copyable elements in one block, grown and
// trimmed in place where it can be (ResizeGrowableBlock: a large array grows
// without holding twice its size), and charged to the memory budget in force
// by the one rule of ChargeBlock. Grows by half its capacity, at least 16
// elements.
template <class T>
class PodBlock
{
  static_assert(std::is_trivially_copyable_v<T>);
  T *_data = nullptr;
  int _n = 0;
  int _max = 0;

  static size_t Bytes(int count) { return static_cast<size_t>(count) * sizeof(T); }

  void Resize(int capacity)
  {
    if (capacity == _max) return;
    if (!ChargeBlock(Bytes(_max), Bytes(capacity))) throw std::bad_alloc();
    void *mem = ResizeGrowableBlock(_data, Bytes(_max), Bytes(capacity));
    if (!mem && capacity > 0)
    {
      ChargeBlock(Bytes(capacity), Bytes(_max));
      throw std::bad_alloc();
    }
    _data = static_cast<T *>(mem);
    _max = capacity;
  }

public:
  PodBlock() = default;
  PodBlock(const PodBlock &src) { *this = src; }
  PodBlock &operator=(const PodBlock &src)
  {
    if (this == &src) return *this;
    _n = 0;
    Resize(src._n);
    if (src._n) memcpy(_data, src._data, Bytes(src._n));
    _n = src._n;
    return *this;
  }
  ~PodBlock() { Clear(); }

  int Size() const { return _n; }
  bool IsEmpty() const { return _n == 0; }
  const T *Data() const { return _data; }
  T &operator[](int i) { return _data[i]; }
  const T &operator[](int i) const { return _data[i]; }
  T &Last() { return _data[_n - 1]; }
  const T &Last() const { return _data[_n - 1]; }

  void Add(const T &item)
  {
    if (_n == _max)
    {
      if (_max > (1 << 30)) throw std::bad_alloc();
      Resize(_max + (_max / 2 > 16 ? _max / 2 : 16));
    }
    _data[_n++] = item;
  }
  void Truncate(int n)
  {
    if (n < _n) _n = n;
  }
  void Clear()
  {
    _n = 0;
    Resize(0);
  }
  // Gives the spare capacity back; without room for that the block stays.
  void Compact()
  {
    try
    {
      Resize(_n);
    }
    catch (const std::bad_alloc &)
    {
    }
  }
  // Bytes the budget holds for the block.
  long long Held() const { return _max ? BlockCost(Bytes(_max)) : 0; }
};

/*
 * Provides two owning blocks whose Init replaces the old contents with zeroed elements: Buffer is
 * shared through its reference count, while ScratchArray has a single owner.
 */
#pragma once
#include <cstddef>
#include <memory>
#include "essentials/Containers/refCount.h"

// An owned byte block held by reference count.
class Buffer : public RefCount
{
  int _size = 0;
  char *_data = nullptr;

public:
  Buffer() = default;
  explicit Buffer(int size) { Init(size); }
  ~Buffer() override { delete[] _data; }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  // Nothing is carried over from the old block, and pointers taken from Data before the call
  // become invalid. A size of zero or less leaves a null block of size 0.
  void Init(int size)
  {
    delete[] _data;
    _data = size > 0 ? new char[static_cast<size_t>(size)]() : nullptr;
    _size = size > 0 ? size : 0;
  }
  int Size() const { return _size; }
  char *Data() { return _data; }
  const char *Data() const { return _data; }
  float GetMemoryUsed() const override { return static_cast<float>(_size); }
};

// A plain temporary block of count elements (zero-filled).
template <class T>
class ScratchArray
{
  std::unique_ptr<T[]> _data;
  int _n = 0;

public:
  void Init(int count)
  {
    _data.reset(count > 0 ? new T[static_cast<size_t>(count)]() : nullptr);
    _n = count > 0 ? count : 0;
  }
  T *Data() { return _data.get(); }
  int Size() const { return _n; }
  // The index is not checked; it must lie in 0 to Size() - 1.
  T &operator[](int i) { return _data[i]; }
};

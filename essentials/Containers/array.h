#pragma once
#include <climits>
#include <new>
#include <type_traits>
#include <utility>
#include "essentials/Containers/memAlloc.h"
#include "essentials/Containers/qsort.h"

void ReportArrayIndexOutOfRange();

// A view of contiguous elements: data and a 32-bit count.
template <class T>
class Array
{
protected:
  T *_data = nullptr;
  int _n = 0;

public:
  int Size() const { return _n; }
  bool IsEmpty() const { return _n == 0; }
  T *Data() { return _data; }
  const T *Data() const { return _data; }
  T &operator[](int i) { return _data[i]; }
  const T &operator[](int i) const { return _data[i]; }
  T &Last() { return _data[_n - 1]; }
  const T &Last() const { return _data[_n - 1]; }
  T *begin() { return _data; }
  T *end() { return _data + _n; }
  const T *begin() const { return _data; }
  const T *end() const { return _data + _n; }

  template <class U>
  int Find(const U &item) const
  {
    for (int i = 0; i < _n; ++i)
      if (_data[i] == item) return i;
    return -1;
  }
};

// The growable owning array. Grows by 32 elements while the capacity is
// below 64 and by half the capacity from then on; an allocator with a buffer
// of its own keeps a capacity that fits it in place. Elements are moved
// (never byte-copied) when the storage changes.
template <class T, class Allocator = MemAllocD>
class AutoArray : public Array<T>, private Allocator
{
  using Array<T>::_data;
  using Array<T>::_n;
  int _maxN = 0;

  size_t StorageBytes() const { return static_cast<size_t>(_maxN) * sizeof(T); }

  void MoveTo(T *dst)
  {
    for (int i = 0; i < _n; ++i)
    {
      new (dst + i) T(std::move(_data[i]));
      _data[i].~T();
    }
  }

public:
  AutoArray() = default;
  template <class... A>
  explicit AutoArray(std::in_place_t, A &&...allocArgs) : Allocator(std::forward<A>(allocArgs)...) {}
  AutoArray(const AutoArray &src) { Copy(src.Data(), src.Size()); }
  AutoArray(AutoArray &&src) noexcept
    requires std::is_same_v<Allocator, MemAllocD>
  {
    Swap(src);
  }
  AutoArray &operator=(const AutoArray &src)
  {
    if (this != &src) Copy(src.Data(), src.Size());
    return *this;
  }
  AutoArray &operator=(AutoArray &&src) noexcept
    requires std::is_same_v<Allocator, MemAllocD>
  {
    if (this != &src) { Clear(); Swap(src); }
    return *this;
  }
  ~AutoArray() { Clear(); }

  int MaxSize() const { return _maxN; }

  void Swap(AutoArray &other) noexcept
    requires std::is_same_v<Allocator, MemAllocD>
  {
    std::swap(_data, other._data);
    std::swap(_n, other._n);
    std::swap(_maxN, other._maxN);
  }

  void Realloc(int capacity)
  {
    if (capacity < 0) throw std::bad_alloc();
    if (capacity == _maxN) return;
    if (capacity < _n) Resize(capacity);
    if constexpr (requires { &Allocator::ResizeInPlace; })
      if (_data && capacity > 0 && Allocator::ResizeInPlace(_data, static_cast<size_t>(capacity) * sizeof(T)))
      {
        _maxN = capacity;
        return;
      }
    int got = capacity;
    T *mem;
    try
    {
      mem = static_cast<T *>(Allocator::Alloc(got, sizeof(T)));
    }
    catch (const std::bad_alloc &)
    {
      // Trimming only gives memory back: without room for the smaller
      // block the elements stay where they are (also while memory that ran
      // out is being given back).
      if (capacity < _maxN) return;
      throw;
    }
    MoveTo(mem);
    Allocator::Free(_data, StorageBytes());
    _data = mem;
    _maxN = got;
  }

  void Reserve(int minimum, int capacity)
  {
    if (_maxN < minimum || _maxN > capacity) Realloc(capacity);
  }

  // Capacity for n elements by the growth rule.
  void Reserve(int n)
  {
    if (n > _maxN) Reserve(n, n - 1 + Allocator::Grow(_maxN));
  }

  void Resize(int n)
  {
    if (n < 0) throw std::bad_alloc();
    if (n > _maxN) Reserve(n);
    for (int i = n; i < _n; ++i) _data[i].~T();
    for (int i = _n; i < n; ++i) new (_data + i) T();
    _n = n;
  }

  template <class U>
  int Add(U &&item)
  {
    if (_n >= _maxN)
    {
      if (_n == INT_MAX) throw std::bad_alloc();
      T copy(std::forward<U>(item)); // item may live in this array
      Reserve(_n + 1, _n + Allocator::Grow(_maxN));
      new (_data + _n) T(std::move(copy));
    }
    else new (_data + _n) T(std::forward<U>(item));
    return _n++;
  }
  int Add(const T &item) { return Add<const T &>(item); }

  // Add for an element built in its place from args; returns the element.
  template <class... A>
  T &Emplace(A &&...args)
  {
    if (_n >= _maxN)
    {
      if (_n == INT_MAX) throw std::bad_alloc();
      T item(std::forward<A>(args)...); // the arguments may live in this array
      Reserve(_n + 1, _n + Allocator::Grow(_maxN));
      new (_data + _n) T(std::move(item));
    }
    else new (_data + _n) T(std::forward<A>(args)...);
    return _data[_n++];
  }

  int Append()
  {
    if (_n >= _maxN) Reserve(_n + 1, _n + Allocator::Grow(_maxN));
    new (_data + _n) T();
    return _n++;
  }

  // Inserts at index (0 <= index <= count).
  void Insert(int index, T item)
  {
    if (index < 0 || index > _n) { ReportArrayIndexOutOfRange(); return; }
    Append();
    for (int i = _n - 1; i > index; --i) _data[i] = std::move(_data[i - 1]);
    _data[index] = std::move(item);
  }

  // Drops the last element; the array must not be empty.
  void DeleteLast()
  {
    _data[_n - 1].~T();
    --_n;
  }

  void Delete(int index, int count = 1)
  {
    if (index < 0 || count < 0 || index > _n - count)
    {
      ReportArrayIndexOutOfRange();
      return;
    }
    for (int i = index; i + count < _n; ++i) _data[i] = std::move(_data[i + count]);
    for (int i = _n - count; i < _n; ++i) _data[i].~T();
    _n -= count;
  }

  // Deletes the first element equal to item; false when there is none.
  template <class U>
  bool DeleteKey(const U &item)
  {
    int i = this->Find(item);
    if (i < 0) return false;
    Delete(i);
    return true;
  }

  void Clear()
  {
    // Most arrays cleared (and destroyed) never held anything.
    if (!_data && _n == 0)
    {
      _maxN = 0;
      return;
    }
    Resize(0);
    Allocator::Free(_data, StorageBytes());
    _data = nullptr;
    _maxN = 0;
  }

  void Copy(const T *items, int n)
  {
    if (items == _data && n == _n) return;
    Resize(0);
    if (_maxN < n) Realloc(n);
    for (int i = 0; i < n; ++i) new (_data + i) T(items[i]);
    _n = n;
  }

  // Shrinks the capacity to the count.
  void Compact() { Realloc(_n); }

  template <class Compare>
  void QSort(Compare compare) { ::QSort(_data, _n, compare); }
};


#pragma once
#include <atomic>

// Base of shared objects: an interlocked reference count and a hook called
// when the count reaches zero (deletes the object by default).
class RefCount
{
  mutable std::atomic<int> _count{0};

public:
  RefCount() = default;
  RefCount(const RefCount &) : _count(0) {}
  RefCount &operator=(const RefCount &) { return *this; }
  virtual ~RefCount() = default;
  virtual void OnUnused() const { delete this; }
  virtual float GetMemoryUsed() const { return 0.0f; }

  int AddRef() const { return ++_count; }
  int Release() const
  {
    int left = --_count;
    if (left == 0) OnUnused();
    return left;
  }
  int RefCounter() const { return _count.load(); }
};

// The same interface with a plain count, for objects that only one thread
// ever uses (the expression language's values, code and frames).
class RefCountPlain
{
  mutable int _count = 0;

public:
  RefCountPlain() = default;
  RefCountPlain(const RefCountPlain &) : _count(0) {}
  RefCountPlain &operator=(const RefCountPlain &) { return *this; }
  virtual ~RefCountPlain() = default;
  virtual void OnUnused() const { delete this; }
  virtual float GetMemoryUsed() const { return 0.0f; }

  int AddRef() const { return ++_count; }
  int Release() const
  {
    int left = --_count;
    if (left == 0) OnUnused();
    return left;
  }
  int RefCounter() const { return _count; }
};

// Empty base without a count.
class RefCountDummy
{
};

// Owning pointer to a RefCount-derived object.
template <class T>
class Ref
{
  T *_ref = nullptr;

public:
  Ref() = default;
  Ref(T *ptr) : _ref(ptr) { if (_ref) _ref->AddRef(); }
  Ref(const Ref &src) : Ref(src._ref) {}
  Ref(Ref &&src) noexcept : _ref(src._ref) { src._ref = nullptr; }
  template <class U>
  Ref(const Ref<U> &src) : Ref(src.GetRef()) {}
  ~Ref() { Free(); }
  Ref &operator=(T *ptr)
  {
    if (ptr) ptr->AddRef();
    T *old = _ref;
    _ref = ptr;
    if (old) old->Release();
    return *this;
  }
  Ref &operator=(const Ref &src) { return *this = src._ref; }
  Ref &operator=(Ref &&src) noexcept
  {
    if (this != &src)
    {
      Free();
      _ref = src._ref;
      src._ref = nullptr;
    }
    return *this;
  }
  void Free()
  {
    T *old = _ref;
    _ref = nullptr;
    if (old) old->Release();
  }
  T *GetRef() const { return _ref; }
  T *operator->() const { return _ref; }
  T &operator*() const { return *_ref; }
  operator T *() const { return _ref; }
  bool IsNull() const { return _ref == nullptr; }
  bool NotNull() const { return _ref != nullptr; }
};

// Makes a class not copyable.
class NoCopy
{
public:
  NoCopy() = default;
  NoCopy(const NoCopy &) = delete;
  NoCopy &operator=(const NoCopy &) = delete;
};

// Instance-counting mix-ins: they hold no data and count nothing here.
template <class T>
class CountInstances
{
};
template <class T>
class CountInstancesEx
{
};

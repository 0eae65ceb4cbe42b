#pragma once
#include <atomic>
#include "essentials/Memory/memoryBudget.h"

// Base of shared objects: a reference count and a hook called when the
// count reaches zero (deletes the object by default). A copy starts unshared.
template <class Counter>
class RefCountOf
{
  mutable Counter _count{0};

public:
  RefCountOf() = default;
  RefCountOf(const RefCountOf &) : _count(0) {}
  RefCountOf &operator=(const RefCountOf &) { return *this; }
  virtual ~RefCountOf() = default;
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

// Interlocked count, for objects that threads share.
class RefCount : public RefCountOf<std::atomic<int>>
{
};

// Plain count, for objects that only one thread ever uses (the expression
// language's values, code and frames), which count against the memory
// budget in force (memoryBudget.h).
class RefCountPlain : public RefCountOf<int>
{
public:
  static void *operator new(size_t size) { return BudgetedNew(size); }
  static void operator delete(void *mem, size_t size) { BudgetedFree(mem, size); }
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

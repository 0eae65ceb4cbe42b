#pragma once
#include <cstring>
#include <utility>
#include "essentials/Containers/array.h"
#include "essentials/Strings/rStringBank.h"

// How a MapStringToClass treats its items: the key, how an item entered under
// a present name replaces the present item's contents, and the placeholder
// that a lookup of a missing name yields.
template <class T>
struct MapClassTraits
{
  static const char *GetKey(const T &item) { return item.name; }
  static void Replace(T &present, T &&item) { present.ReplaceContents(std::move(item)); }
  static const T &Placeholder() { return T::Placeholder(); }
};

// Hash table of symbols keyed by their names (case-sensitive), stored by
// value. 15 buckets when built or reset; bucket storage is allocated on the
// first insertion.
template <class T, class Traits = MapClassTraits<T>>
class MapStringToClass
{
  AutoArray<AutoArray<T>> _buckets;
  int _bucketCount = 15;
  int _count = 0;

  static const int StartBuckets = 15;
  static const int ItemsPerBucket = 16;

  int BucketOf(const char *name, int buckets) const { return HashString(name, buckets); }

  static void AddToBucket(AutoArray<T> &bucket, T &&item)
  {
    if (bucket.Size() >= bucket.MaxSize())
      bucket.Realloc(bucket.MaxSize() > 0 ? bucket.MaxSize() * 2 : 1);
    bucket.Add(std::move(item));
  }

  void Rehash(int buckets)
  {
    AutoArray<AutoArray<T>> old;
    old.Swap(_buckets);
    _buckets.Resize(buckets);
    _bucketCount = buckets;
    for (AutoArray<T> &bucket : old)
      for (T &item : bucket) AddToBucket(_buckets[BucketOf(Traits::GetKey(item), buckets)], std::move(item));
  }

public:
  int BucketCount() const { return _bucketCount; }
  int Count() const { return _count; }

  T *Find(const char *name)
  {
    if (_buckets.IsEmpty()) return nullptr;
    for (T &item : _buckets[BucketOf(name, _bucketCount)])
      if (strcmp(Traits::GetKey(item), name) == 0) return &item;
    return nullptr;
  }
  const T *Find(const char *name) const { return const_cast<MapStringToClass *>(this)->Find(name); }

  // The item of the name, or the shared placeholder when there is none.
  const T &Get(const char *name) const
  {
    const T *item = Find(name);
    return item ? *item : Traits::Placeholder();
  }

  void Add(T item)
  {
    if (T *present = Find(Traits::GetKey(item)))
    {
      Traits::Replace(*present, std::move(item));
      return;
    }
    if (_count + 1 > ItemsPerBucket * _bucketCount)
    {
      long long i = _bucketCount + 1;
      while (ItemsPerBucket * i - ItemsPerBucket < _count + 1) i *= 2;
      Rehash(static_cast<int>(i - 1));
    }
    if (_buckets.IsEmpty()) _buckets.Resize(_bucketCount);
    AddToBucket(_buckets[BucketOf(Traits::GetKey(item), _bucketCount)], std::move(item));
    ++_count;
  }

  // False when the name is not present.
  bool Remove(const char *name)
  {
    if (_buckets.IsEmpty()) return false;
    AutoArray<T> &bucket = _buckets[BucketOf(name, _bucketCount)];
    for (int i = 0; i < bucket.Size(); ++i)
      if (strcmp(Traits::GetKey(bucket[i]), name) == 0)
      {
        bucket.Delete(i);
        if (--_count == 0) Clear();
        return true;
      }
    return false;
  }

  void Clear()
  {
    _buckets.Clear();
    _bucketCount = StartBuckets;
    _count = 0;
  }
};

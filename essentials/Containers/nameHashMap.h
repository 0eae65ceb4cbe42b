#pragma once
#include <cstring>
#include <utility>
#include "essentials/Containers/array.h"
#include "essentials/Strings/rStringBank.h"

// An item entered under a name that is present replaces the present item by
// assignment; traits that need another rule say so with their own Replace.
struct ReplaceByAssignment
{
  template <class T>
  static void Replace(T &present, T &&item) { present = std::move(item); }
};

// Hash table of items stored by value, keyed by a name compared byte for
// byte. The bucket of a name is HashString modulo the bucket count: 15 when
// built and after every reset, grown to 31, 63, ... once there would be more
// than 16 items a bucket. Bucket storage is allocated with the first item.
//
// Traits: static const char *GetKey(const T &);
//         static const T &NotFound()              what Get yields for a missing name;
//         static void Replace(T &present, T &&)   how an item under a present name replaces it.
template <class T, class Traits>
class NameHashMap
{
  AutoArray<AutoArray<T>> _buckets;
  int _bucketCount = StartBuckets;
  int _count = 0;

  static constexpr int StartBuckets = 15;
  static constexpr int ItemsPerBucket = 16;

  static void AddToBucket(AutoArray<T> &bucket, T &&item)
  {
    // A full bucket doubles its capacity (at least one item).
    if (bucket.Size() >= bucket.MaxSize()) bucket.Realloc(bucket.MaxSize() > 0 ? bucket.MaxSize() * 2 : 1);
    bucket.Add(std::move(item));
  }

  void Rehash(int buckets)
  {
    AutoArray<AutoArray<T>> old;
    old.Swap(_buckets);
    _buckets.Resize(buckets);
    _bucketCount = buckets;
    for (AutoArray<T> &bucket : old)
      for (T &item : bucket) AddToBucket(_buckets[HashString(Traits::GetKey(item), buckets)], std::move(item));
  }

  // Before an item is added under a new name: 2n - 1 buckets for the least
  // power-of-two multiple n of (buckets + 1) that keeps 16 items a bucket.
  void Grow()
  {
    if (ItemsPerBucket * _bucketCount >= _count + 1) return;
    long long n = _bucketCount + 1;
    while (2 * ItemsPerBucket * n - ItemsPerBucket < _count + 1) n *= 2;
    Rehash(static_cast<int>(2 * n - 1));
  }

public:
  int BucketCount() const { return _bucketCount; }
  int Count() const { return _count; }

  T *Find(const char *name)
  {
    if (_buckets.IsEmpty()) return nullptr;
    for (T &item : _buckets[HashString(name, _bucketCount)])
      if (strcmp(Traits::GetKey(item), name) == 0) return &item;
    return nullptr;
  }
  const T *Find(const char *name) const { return const_cast<NameHashMap *>(this)->Find(name); }

  // The stored item, or the traits' not-found item.
  const T &Get(const char *name) const
  {
    const T *item = Find(name);
    return item ? *item : Traits::NotFound();
  }

  // Adds the item, or replaces the one under its name; returns the bucket index.
  int Add(T item)
  {
    if (T *present = Find(Traits::GetKey(item)))
    {
      Traits::Replace(*present, std::move(item));
      return HashString(Traits::GetKey(*present), _bucketCount);
    }
    Grow();
    if (_buckets.IsEmpty()) _buckets.Resize(_bucketCount);
    int b = HashString(Traits::GetKey(item), _bucketCount);
    AddToBucket(_buckets[b], std::move(item));
    ++_count;
    return b;
  }

  // False when the name is not present. Removing the last item resets the table.
  bool Remove(const char *name)
  {
    if (_buckets.IsEmpty()) return false;
    AutoArray<T> &bucket = _buckets[HashString(name, _bucketCount)];
    for (int i = 0; i < bucket.Size(); ++i)
      if (strcmp(Traits::GetKey(bucket[i]), name) == 0)
      {
        bucket.Delete(i);
        if (--_count == 0) Reset();
        return true;
      }
    return false;
  }

  void Reset()
  {
    _buckets.Clear();
    _bucketCount = StartBuckets;
    _count = 0;
  }

  // Every item, bucket by bucket.
  template <class F>
  void ForEach(F callback) const
  {
    for (const AutoArray<T> &bucket : _buckets)
      for (const T &item : bucket) callback(item);
  }
  template <class F>
  void ForEach(F callback)
  {
    for (AutoArray<T> &bucket : _buckets)
      for (T &item : bucket) callback(item);
  }
};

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

// A key of the tables below with its hash value (HashStringValue) worked out
// once: compiled code keeps the keys of its names. A key made from an RString
// shares that string's text with an item added under it, so later lookups
// through the same text compare one pointer.
class NameKey
{
  const RString *_shared = nullptr;
  const char *_text;
  unsigned _hash;

public:
  NameKey(const char *text) : _text(text), _hash(HashStringValue(text)) {}
  NameKey(const char *text, unsigned hash) : _text(text), _hash(hash) {}
  NameKey(const RString &text) : _shared(&text), _text(text.Data()), _hash(HashStringValue(_text)) {}
  NameKey(const RString &text, unsigned hash) : _shared(&text), _text(text.Data()), _hash(hash) {}
  const char *Text() const { return _text; }
  unsigned Hash() const { return _hash; }
  operator const char *() const { return _text; }
  // The text as a string for an item added under the key.
  RString String() const { return _shared ? *_shared : RString(_text); }
};

// Hash table of items stored by value, keyed by a name compared byte for
// byte. The bucket of a name is HashString modulo the bucket count: 15 when
// built and after every reset, grown to 31, 63, ... once there would be more
// than 16 items a bucket. Bucket storage is allocated with the first item.
// Every item keeps the hash value of its name, so that a lookup compares
// texts only where the values are equal, and growing hashes no text again.
//
// Traits: static const char *GetKey(const T &);
//         static const T &NotFound()              what Get yields for a missing name;
//         static void Replace(T &present, T &&)   how an item under a present name replaces it.
template <class T, class Traits>
class NameHashMap
{
  struct Entry
  {
    T item;
    unsigned hash;
  };
  using Bucket = AutoArray<Entry>;
  AutoArray<Bucket> _buckets;
  int _bucketCount = StartBuckets;
  int _count = 0;

  static constexpr int StartBuckets = 15;
  static constexpr int ItemsPerBucket = 16;

  static void AddToBucket(Bucket &bucket, Entry &&entry)
  {
    // A full bucket doubles its capacity (at least one item).
    if (bucket.Size() >= bucket.MaxSize()) bucket.Realloc(bucket.MaxSize() > 0 ? bucket.MaxSize() * 2 : 1);
    bucket.Add(std::move(entry));
  }

  void Rehash(int buckets)
  {
    AutoArray<Bucket> old;
    old.Swap(_buckets);
    _buckets.Resize(buckets);
    _bucketCount = buckets;
    for (Bucket &bucket : old)
      for (Entry &entry : bucket) AddToBucket(_buckets[HashStringModulo(entry.hash, buckets)], std::move(entry));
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

  // Names whose hashes agree are nearly always equal and short: compared
  // here byte by byte rather than through a library call.
  static bool Matches(const Entry &entry, const NameKey &name)
  {
    if (entry.hash != name.Hash()) return false;
    const char *key = Traits::GetKey(entry.item), *text = name.Text();
    if (key == text) return true;
    while (*key && *key == *text) ++key, ++text;
    return *key == *text;
  }

public:
  int BucketCount() const { return _bucketCount; }
  int Count() const { return _count; }

  T *Find(const NameKey &name)
  {
    if (_buckets.IsEmpty()) return nullptr;
    for (Entry &entry : _buckets[HashStringModulo(name.Hash(), _bucketCount)])
      if (Matches(entry, name)) return &entry.item;
    return nullptr;
  }
  const T *Find(const NameKey &name) const { return const_cast<NameHashMap *>(this)->Find(name); }

  // The stored item, or the traits' not-found item.
  const T &Get(const NameKey &name) const
  {
    const T *item = Find(name);
    return item ? *item : Traits::NotFound();
  }

  // Adds the item, or replaces the one under its name; returns the bucket index.
  int Add(T item)
  {
    unsigned hash = HashStringValue(Traits::GetKey(item));
    if (T *present = Find(NameKey(Traits::GetKey(item), hash)))
    {
      Traits::Replace(*present, std::move(item));
      return HashStringModulo(hash, _bucketCount);
    }
    return AddAbsent(std::move(item), hash);
  }
  // Add for an item whose name the caller has just looked up in vain; hash
  // is the name's hash value.
  int AddAbsent(T item, unsigned hash)
  {
    Grow();
    if (_buckets.IsEmpty()) _buckets.Resize(_bucketCount);
    int b = HashStringModulo(hash, _bucketCount);
    AddToBucket(_buckets[b], Entry{std::move(item), hash});
    ++_count;
    return b;
  }

  // False when the name is not present. Removing the last item resets the table.
  bool Remove(const NameKey &name)
  {
    if (_buckets.IsEmpty()) return false;
    Bucket &bucket = _buckets[HashStringModulo(name.Hash(), _bucketCount)];
    for (int i = 0; i < bucket.Size(); ++i)
      if (Matches(bucket[i], name))
      {
        bucket.Delete(i);
        if (--_count == 0) Reset();
        return true;
      }
    return false;
  }

  // Every item goes; a table of the starting size keeps its bucket storage
  // for the items that follow (a namespace emptied before every pixel).
  void Reset()
  {
    if (_bucketCount == StartBuckets)
      for (Bucket &bucket : _buckets) bucket.Resize(0);
    else _buckets.Clear();
    _bucketCount = StartBuckets;
    _count = 0;
  }

  // Every item, bucket by bucket.
  template <class F>
  void ForEach(F callback) const
  {
    for (const Bucket &bucket : _buckets)
      for (const Entry &entry : bucket) callback(entry.item);
  }
  template <class F>
  void ForEach(F callback)
  {
    for (Bucket &bucket : _buckets)
      for (Entry &entry : bucket) callback(entry.item);
  }
};

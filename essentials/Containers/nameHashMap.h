#pragma once
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <type_traits>
#include <vector>
#include "essentials/Containers/array.h"
#include "essentials/Strings/rStringBank.h"

// An item entered under a name that is present replaces the present item by
// assignment; traits that need another rule say so with their own Replace.
struct ReplaceByAssignment
{
  template <class T>
  static void Replace(T &present, T &&item) { present = std::move(item); }
};

// A key of the tables below with its hash value (NameHash) worked out once:
// compiled code keeps the keys of its names. A key made from an RString
// shares that string's text with an item added under it, so later lookups
// through the same text compare one pointer.
class NameKey
{
  const RString *_shared = nullptr;
  const char *_text;
  unsigned _hash;

public:
  NameKey(const char *text) : _text(text), _hash(NameHash(text)) {}
  NameKey(const char *text, unsigned hash) : _text(text), _hash(hash) {}
  NameKey(const RString &text) : _shared(&text), _text(text.Data()), _hash(NameHash(_text)) {}
  NameKey(const RString &text, unsigned hash) : _shared(&text), _text(text.Data()), _hash(hash) {}
  const char *Text() const { return _text; }
  unsigned Hash() const { return _hash; }
  operator const char *() const { return _text; }
  // The text as a string for an item added under the key.
  RString String() const { return _shared ? *_shared : RString(_text); }
};

// The source of NameHashMap layout stamps: each stamp is handed out once,
// also to tables of other threads (the preprocessor's maps are tables too).
// A thread reserves a block of stamps at a time and hands them out with a
// plain increment, so that a table renewed on every call (a frame's scope)
// costs no locked instruction.
inline std::atomic<uint64_t> NameHashMapLayouts{0};

inline uint64_t NewNameHashMapLayout()
{
  // Blocks start at multiples of Block; a block's own start is never handed
  // out, so a stamp that reaches the next start means the block is used up.
  // One thread-local value: a thread begins as if its block were used up.
  constexpr uint64_t Block = 1 << 16;
  thread_local uint64_t last = Block - 1;
  uint64_t next = last + 1;
  if ((next & (Block - 1)) == 0) [[unlikely]]
    next = NameHashMapLayouts.fetch_add(Block, std::memory_order_relaxed) + 1;
  last = next;
  return next;
}

// Hash table of items stored by value, keyed by a name compared byte for
// byte. The bucket count is 15 when built and after every reset, grown to
// 31, 63, ... once there would be more than 16 items a bucket. Bucket storage
// is allocated with the first item. An item is stored in the bucket of its
// name's NameHash, which chosen names cannot crowd into one bucket; every
// item keeps that value, so that a lookup compares texts only where the
// values are equal, and a lookup or an add hashes no text again. ForEach
// (and Add's answer) still follow the buckets of HashString, as saved files
// and listings have them: bucket by bucket, each bucket's items in the order
// that table would hold them (the order added, and after growing the order
// of the buckets they came from), which every item keeps as a rank. The
// HashString bucket is worked out from the name only there and when the
// table grows.
// With InlineItems, the first items live in the table itself until one more
// is added (a call's scope holds one or two): no allocation. The bucket
// storage, once taken, serves until a reset that shrinks the table.
//
// Traits: static const char *GetKey(const T &);
//         static const T &NotFound()              what Get yields for a missing name;
//         static void Replace(T &present, T &&)   how an item under a present name replaces it;
//         static void Moved(T &)   (optional)     told of an item the table moved to another place.
template <class T, class Traits, int InlineItems = 0>
class NameHashMap
{
  struct Entry
  {
    T item;
    unsigned hash = 0; // NameHash: where the item is stored
    unsigned rank = 0; // its place among the items ForEach shows in its HashString bucket

    Entry() = default;
    template <class... A>
    explicit Entry(unsigned h, A &&...args) : item(std::forward<A>(args)...), hash(h)
    {
    }
  };
  using Bucket = AutoArray<Entry>;
  AutoArray<Bucket> _buckets;
  // Items 0.._count-1 are built here while _buckets is empty; the other
  // slots are raw storage.
  alignas(Entry) unsigned char _inlineBytes[InlineItems > 0 ? InlineItems * sizeof(Entry) : 1];
  static constexpr int ItemsPerBucket = 16;

public:
  static constexpr int StartBuckets = 15;

private:
  int _bucketCount = StartBuckets;
  int _count = 0;
  unsigned _nextRank = 0;
  // Renewed whenever items may have moved or gone (see Layout).
  uint64_t _layout = NewNameHashMapLayout();

  void NewLayout() { _layout = NewNameHashMapLayout(); }

  static void NoteMoved(Entry &entry)
  {
    if constexpr (requires(T &item) { Traits::Moved(item); }) Traits::Moved(entry.item);
  }
  static void NoteMoved(Bucket &bucket)
  {
    for (Entry &entry : bucket) NoteMoved(entry);
  }
  void NoteAllMoved()
  {
    ForEachStored(*this, [](Entry &entry) { NoteMoved(entry); });
  }

  // Builds an entry at the end of the bucket.
  template <class... A>
  static Entry &AddToBucket(Bucket &bucket, A &&...args)
  {
    // A full bucket doubles its capacity (at least one item).
    if (bucket.Size() >= bucket.MaxSize())
    {
      Entry entry(std::forward<A>(args)...); // the arguments may live in this bucket
      bucket.Realloc(bucket.MaxSize() > 0 ? bucket.MaxSize() * 2 : 1);
      Entry &added = bucket.Emplace(std::move(entry));
      NoteMoved(bucket);
      return added;
    }
    return bucket.Emplace(std::forward<A>(args)...);
  }

  // Every item, in no particular order.
  template <class Self, class F>
  static void ForEachStored(Self &self, F callback)
  {
    if (self.IsInline())
      for (int i = 0; i < self._count; ++i) callback(self.Inline()[i]);
    for (auto &bucket : self._buckets)
      for (auto &entry : bucket) callback(entry);
  }

  // The HashString bucket that ForEach shows the entry in.
  int ShownBucket(const Entry &entry) const { return HashString(Traits::GetKey(entry.item), _bucketCount); }

  // The items (second) in the order ForEach visits them.
  template <class Self>
  static auto InShownOrder(Self &self)
  {
    using E = std::conditional_t<std::is_const_v<Self>, const Entry, Entry>;
    std::vector<std::pair<uint64_t, E *>> entries;
    entries.reserve(static_cast<size_t>(self._count));
    ForEachStored(self, [&](E &entry) {
      entries.emplace_back(static_cast<uint64_t>(self.ShownBucket(entry)) << 32 | entry.rank, &entry);
    });
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return entries;
  }

  // Ranks from 0 in the order ForEach visits the items.
  void Rerank()
  {
    _nextRank = 0;
    for (const auto &shown : InShownOrder(*this)) shown.second->rank = _nextRank++;
  }

  void Rehash(int buckets)
  {
    // A grown HashString table takes the items bucket by bucket in order.
    Rerank();
    AutoArray<Bucket> old;
    old.Swap(_buckets);
    _buckets.Resize(buckets);
    _bucketCount = buckets;
    for (Bucket &bucket : old)
      for (Entry &entry : bucket) AddToBucket(_buckets[HashStringModulo(entry.hash, buckets)], std::move(entry));
    NoteAllMoved();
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

  bool IsInline() const { return InlineItems > 0 && _buckets.IsEmpty(); }
  Entry *Inline() { return std::launder(reinterpret_cast<Entry *>(_inlineBytes)); }
  const Entry *Inline() const { return std::launder(reinterpret_cast<const Entry *>(_inlineBytes)); }

  void DestroyInline()
  {
    if (!IsInline()) return;
    for (int i = 0; i < _count; ++i) Inline()[i].~Entry();
    _count = 0;
  }

  // Takes the items of other, an empty table (no storage, no items); other
  // is left empty.
  void TakeFrom(NameHashMap &other)
  {
    NewLayout();
    other.NewLayout();
    _buckets.Swap(other._buckets);
    _bucketCount = other._bucketCount;
    _count = other._count;
    _nextRank = other._nextRank;
    if (IsInline())
      for (int i = 0; i < _count; ++i)
      {
        new (Inline() + i) Entry(std::move(other.Inline()[i]));
        other.Inline()[i].~Entry();
      }
    other._bucketCount = StartBuckets;
    other._count = 0;
    other._nextRank = 0;
    NoteAllMoved();
  }

  template <class... A>
  Entry &AddToBuckets(unsigned hash, A &&...args)
  {
    if (_buckets.IsEmpty()) _buckets.Resize(_bucketCount);
    return Ranked(AddToBucket(_buckets[HashStringModulo(hash, _bucketCount)], hash, std::forward<A>(args)...));
  }

  // A new item goes after every other of its ForEach bucket.
  Entry &Ranked(Entry &entry)
  {
    ++_count;
    if (_nextRank == UINT_MAX) Rerank();
    entry.rank = _nextRank++;
    return entry;
  }

  template <class... A>
  Entry &EmplaceAbsentEntry(unsigned hash, A &&...args)
  {
    NewLayout();
    Grow();
    if (IsInline())
    {
      if (_count < InlineItems) return Ranked(*new (Inline() + _count) Entry(hash, std::forward<A>(args)...));
      // The arguments may refer to an inline item, which is about to move.
      T item(std::forward<A>(args)...);
      MoveInlineToBuckets();
      return AddToBuckets(hash, std::move(item));
    }
    return AddToBuckets(hash, std::forward<A>(args)...);
  }

  // Moves the inline items to their buckets, keeping their ranks.
  void MoveInlineToBuckets()
  {
    _buckets.Resize(_bucketCount);
    for (int i = 0; i < _count; ++i)
    {
      AddToBucket(_buckets[HashStringModulo(Inline()[i].hash, _bucketCount)], std::move(Inline()[i]));
      Inline()[i].~Entry();
    }
    NoteAllMoved();
  }

  // Keeps the inline items for which drop(item) is false, in their order.
  template <class F>
  void KeepInline(F drop)
  {
    int kept = 0;
    for (int i = 0; i < _count; ++i)
    {
      if (drop(const_cast<const T &>(Inline()[i].item))) continue;
      if (kept != i)
      {
        Inline()[kept] = std::move(Inline()[i]);
        NoteMoved(Inline()[kept]);
      }
      ++kept;
    }
    for (int i = kept; i < _count; ++i) Inline()[i].~Entry();
    _count = kept;
  }

public:
  NameHashMap() = default;
  NameHashMap(const NameHashMap &other)
    : _buckets(other._buckets), _bucketCount(other._bucketCount), _count(other._count), _nextRank(other._nextRank)
  {
    if (IsInline())
      for (int i = 0; i < _count; ++i) new (Inline() + i) Entry(other.Inline()[i]);
  }
  NameHashMap(NameHashMap &&other) { TakeFrom(other); }
  NameHashMap &operator=(const NameHashMap &other)
  {
    NameHashMap copy(other);
    return *this = std::move(copy);
  }
  NameHashMap &operator=(NameHashMap &&other)
  {
    if (this == &other) return *this;
    DestroyInline();
    _buckets.Clear();
    TakeFrom(other);
    return *this;
  }
  ~NameHashMap() { DestroyInline(); }

  int BucketCount() const { return _bucketCount; }
  // A stamp that no other table shares and that this one keeps while no
  // item is added or removed, so that no item moves: a pointer to an item
  // found under a stamp stays good while Layout gives that stamp.
  uint64_t Layout() const { return _layout; }
  int Count() const { return _count; }
  // Whether the table holds heap storage (its items left the table itself).
  bool HoldsStorage() const { return !_buckets.IsEmpty(); }

  // Gives an empty table a bucket count that growth reaches (15, 31, 63,
  // ...), as a table that held more items before has it: items then added
  // in the order ForEach showed them there are shown in that order again.
  // False, changing nothing, for another count or a table with items.
  bool SetBucketCount(int buckets)
  {
    if (_count != 0 || buckets < StartBuckets) return false;
    NewLayout();
    for (long long n = StartBuckets + 1; n <= buckets + 1LL; n *= 2)
      if (n == buckets + 1LL)
      {
        if (buckets != _bucketCount) _buckets.Clear();
        _bucketCount = buckets;
        return true;
      }
    return false;
  }

  T *Find(const NameKey &name)
  {
    if (IsInline())
    {
      for (int i = 0; i < _count; ++i)
        if (Matches(Inline()[i], name)) return &Inline()[i].item;
      return nullptr;
    }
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

  // Adds the item, or replaces the one under its name; returns the index of
  // the HashString bucket that ForEach shows it in.
  int Add(T item)
  {
    const NameKey name(Traits::GetKey(item));
    if (T *present = Find(name))
    {
      int shown = HashString(name.Text(), _bucketCount);
      Traits::Replace(*present, std::move(item));
      return shown;
    }
    return AddAbsent(std::move(item), name.Hash());
  }
  // Add for an item whose name the caller has just looked up in vain; hash
  // is the name's NameHash.
  int AddAbsent(T item, unsigned hash)
  {
    return ShownBucket(EmplaceAbsentEntry(hash, std::move(item)));
  }
  // AddAbsent for an item built in its place from args; returns the item.
  template <class... A>
  T &EmplaceAbsent(unsigned hash, A &&...args)
  {
    return EmplaceAbsentEntry(hash, std::forward<A>(args)...).item;
  }

  // EmplaceAbsent for the first item of an empty table (a fresh scope taking
  // its argument): no lookup and no growth while the item fits in the table
  // itself.
  template <class... A>
  T &EmplaceFirst(unsigned hash, A &&...args)
  {
    if (!IsInline() || _count != 0) return EmplaceAbsent(hash, std::forward<A>(args)...);
    return EmplaceIntoEmpty(hash, std::forward<A>(args)...);
  }

  // EmplaceFirst for a table known to hold nothing and no storage of its
  // own (new, or reset without buckets): no test of either.
  template <class... A>
  T &EmplaceIntoEmpty(unsigned hash, A &&...args)
  {
    NewLayout();
    return Ranked(*new (Inline()) Entry(hash, std::forward<A>(args)...)).item;
  }

  // False when the name is not present. Removing the last item resets the table.
  bool Remove(const NameKey &name)
  {
    if (IsInline())
    {
      const T *item = Find(name);
      if (!item) return false;
      NewLayout();
      KeepInline([item](const T &candidate) { return &candidate == item; });
      return true;
    }
    if (_buckets.IsEmpty()) return false;
    Bucket &bucket = _buckets[HashStringModulo(name.Hash(), _bucketCount)];
    for (int i = 0; i < bucket.Size(); ++i)
      if (Matches(bucket[i], name))
      {
        NewLayout();
        bucket.Delete(i);
        NoteMoved(bucket);
        if (--_count == 0) Reset();
        return true;
      }
    return false;
  }

  // The item count of every bucket (of the inline items while the table
  // holds its items in itself): a mark for RemoveAddedSince.
  AutoArray<int> BucketSizes() const
  {
    AutoArray<int> sizes;
    if (IsInline()) sizes.Add(_count);
    else
      for (const Bucket &bucket : _buckets) sizes.Add(bucket.Size());
    return sizes;
  }

  // Removes the items added since BucketSizes gave sizes, for a table that
  // has lost no item since then: they are the last of their buckets. False,
  // with nothing removed, when the items have moved since (the table grew or
  // left its inline storage). Removing every item resets the table.
  bool RemoveAddedSince(const AutoArray<int> &sizes)
  {
    NewLayout();
    if (IsInline())
    {
      if (sizes.Size() != 1 || _count < sizes[0]) return false;
      for (int i = sizes[0]; i < _count; ++i) Inline()[i].~Entry();
      _count = sizes[0];
    }
    else
    {
      if (sizes.Size() != _buckets.Size()) return false;
      for (int b = 0; b < sizes.Size(); ++b)
        if (_buckets[b].Size() < sizes[b]) return false;
      for (int b = 0; b < sizes.Size(); ++b)
        if (_buckets[b].Size() > sizes[b])
        {
          _count -= _buckets[b].Size() - sizes[b];
          _buckets[b].Resize(sizes[b]);
        }
    }
    if (_count == 0) Reset();
    return true;
  }

  // Every item goes; a table of the starting size keeps its bucket storage
  // for the items that follow (a namespace emptied before every pixel).
  void Reset()
  {
    NewLayout();
    DestroyInline();
    if (_bucketCount == StartBuckets)
      for (Bucket &bucket : _buckets) bucket.Resize(0);
    else _buckets.Clear();
    _bucketCount = StartBuckets;
    _count = 0;
    _nextRank = 0;
  }

  // Reset, first telling each item to before, as ForEachUnordered would:
  // one pass over the items a table holds in itself.
  template <class F>
  void Reset(F before)
  {
    if (!IsInline())
    {
      ForEachUnordered(before);
      return Reset();
    }
    NewLayout();
    for (int i = 0; i < _count; ++i)
    {
      before(Inline()[i].item);
      Inline()[i].~Entry();
    }
    _bucketCount = StartBuckets;
    _count = 0;
    _nextRank = 0;
  }

  // Reset(before) for a table holding exactly one item, in itself (a call's
  // scope holding its argument): no loop over the items.
  template <class F>
  void ResetOne(F before)
  {
    NewLayout();
    Entry &entry = Inline()[0];
    before(entry.item);
    entry.~Entry();
    _bucketCount = StartBuckets;
    _count = 0;
    _nextRank = 0;
  }

  // Every item in the order stored, which nothing should see. The callback
  // must not add or remove items.
  template <class F>
  void ForEachUnordered(F callback)
  {
    ForEachStored(*this, [&](Entry &entry) { callback(entry.item); });
  }

  // Every item, HashString bucket by bucket (see above). The callback must
  // not add or remove items.
  template <class F>
  void ForEach(F callback) const
  {
    for (const auto &shown : InShownOrder(*this)) callback(shown.second->item);
  }
  template <class F>
  void ForEach(F callback)
  {
    for (const auto &shown : InShownOrder(*this)) callback(shown.second->item);
  }
};

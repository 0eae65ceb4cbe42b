/*
 * Maps names to positions through hashed buckets. Hash and comparison both ignore ASCII case, so
 * two spellings of a name meet in one slot. The table is allocated by the first addition and freed
 * when the last name goes; additions rehash beforehand to keep the average load in bounds.
 */
#include "engine/ParamFile/paramEntryIndex.h"
#include "essentials/Strings/charTests.h"

int ParamEntryIndex::BucketOf(const char *name, int buckets) { return HashStringModulo(NameHashNoCase(name), buckets); }

void ParamEntryIndex::AddToBucket(Bucket &bucket, Slot slot)
{
  if (bucket.Size() + 1 > bucket.MaxSize())
  {
    // Capacity doubles from the present one, at least 1, so a full bucket of 3 goes to 6 and
    // repeated additions seldom reallocate.
    int capacity = bucket.MaxSize() > 1 ? bucket.MaxSize() : 1;
    while (capacity < bucket.Size() + 1) capacity *= 2;
    bucket.Realloc(capacity);
  }
  bucket.Add(std::move(slot));
}

void ParamEntryIndex::Reset()
{
  delete[] _table;
  _table = nullptr;
  _stored = 0;
  _bucketCount = 15;
}

void ParamEntryIndex::Rehash(int buckets)
{
  // Without a table only the count changes; the first Add then allocates that many buckets.
  if (_table)
  {
    Bucket *table = new Bucket[static_cast<size_t>(buckets)];
    for (int b = 0; b < _bucketCount; ++b)
      for (Slot &slot : _table[b])
      {
        Bucket &to = table[BucketOf(slot.name.Data(), buckets)]; // before the slot is moved
        AddToBucket(to, std::move(slot));
      }
    delete[] _table;
    _table = table;
  }
  _bucketCount = buckets;
}

// Smallest bucket count of the 2^k - 1 series (from 15) that holds count names.
static int BucketsFor(int count, int current)
{
  // For 1000 names from 15 buckets: 240 and 496 are too few, 63 buckets hold 1008.
  int buckets = current;
  while (16 * buckets < count) buckets = 2 * (buckets + 1) - 1;
  return buckets;
}

void ParamEntryIndex::Init(int count)
{
  Reset();
  int buckets = BucketsFor(count, _bucketCount);
  if (buckets != _bucketCount) Rehash(buckets);
}

void ParamEntryIndex::Compact()
{
  if (!_table) return;
  for (int b = 0; b < _bucketCount; ++b) _table[b].Compact();
}

int ParamEntryIndex::Find(const char *name) const
{
  if (!_table || _stored == 0) return -1;
  const Bucket &bucket = _table[BucketOf(name, _bucketCount)];
  for (const Slot &slot : bucket)
    if (AsciiCompareNoCase(slot.name.Data(), name) == 0) return slot.position;
  return -1;
}

bool ParamEntryIndex::Remove(const char *name)
{
  if (!_table || _stored == 0) return false;
  Bucket &bucket = _table[BucketOf(name, _bucketCount)];
  for (int i = 0; i < bucket.Size(); ++i)
  {
    if (AsciiCompareNoCase(bucket[i].name.Data(), name) == 0)
    {
      bucket.Delete(i);
      // Reset frees the table that bucket refers to, so nothing may touch it afterwards.
      if (--_stored == 0) Reset();
      return true;
    }
  }
  return false;
}

void ParamEntryIndex::Add(const RStringB &name, int position)
{
  if (_table && _stored > 0)
  {
    Bucket &bucket = _table[BucketOf(name.Data(), _bucketCount)];
    for (Slot &slot : bucket)
      if (AsciiCompareNoCase(slot.name.Data(), name.Data()) == 0)
      {
        // A known name only gets its new position; the stored spelling and the count stay.
        slot.position = position;
        return;
      }
  }
  // Growth comes before the bucket is chosen, as the choice depends on the bucket count. The 241st
  // name takes 15 buckets to 31.
  if (16 * _bucketCount < _stored + 1) Rehash(BucketsFor(_stored + 1, 2 * (_bucketCount + 1) - 1));
  if (!_table) _table = new Bucket[static_cast<size_t>(_bucketCount)];
  AddToBucket(_table[BucketOf(name.Data(), _bucketCount)], Slot{name, position});
  ++_stored;
}

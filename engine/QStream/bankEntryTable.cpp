/*
 * Stores bank members in hash buckets and finds them by exact name. An entry's bucket depends on
 * the current bucket count, so changing the count means placing every entry again, which Rebuild
 * does.
 */
#include "engine/QStream/bankEntryTable.h"
#include <cstring>

const QBankEntry BankEntryNotFound;

namespace
{
constexpr int StartBuckets = 15;
constexpr int EntriesPerBucket = 16;
} // namespace

void BankEntryTable::Clear()
{
  _buckets.Clear();
  _buckets.Resize(StartBuckets);
  _stored = 0;
}

AutoArray<QBankEntry> &BankEntryTable::BucketOf(const char *name)
{
  return _buckets[HashString(name, _buckets.Size())];
}

void BankEntryTable::Rebuild(int bucketCount)
{
  AutoArray<AutoArray<QBankEntry>> old;
  old.Swap(_buckets);
  _buckets.Resize(bucketCount);
  for (AutoArray<QBankEntry> &bucket : old)
    for (QBankEntry &entry : bucket) BucketOf(entry.name).Add(std::move(entry));
}

void BankEntryTable::Prepare(int count)
{
  // A count of 239 fits the 15 starting buckets; 240 asks for 240 / 16 + 1 = 16 and rebuilds.
  int wanted = count / EntriesPerBucket + 1;
  if (wanted > _buckets.Size()) Rebuild(wanted);
}

void BankEntryTable::Add(const QBankEntry &entry)
{
  if (QBankEntry *old = FindWritable(entry.name))
  {
    *old = entry;
    return;
  }
  // The 241st entry makes 15 buckets grow to 31. This must come before the bucket is chosen, as a
  // rebuild replaces them all.
  if (_stored + 1 > _buckets.Size() * EntriesPerBucket) Rebuild(_buckets.Size() * 2 + 1);
  AutoArray<QBankEntry> &bucket = BucketOf(entry.name);
  // Buckets grow by doubling.
  if (bucket.Size() == bucket.MaxSize()) bucket.Realloc(bucket.MaxSize() > 0 ? bucket.MaxSize() * 2 : 2);
  bucket.Add(entry);
  ++_stored;
}

QBankEntry *BankEntryTable::FindWritable(const char *name)
{
  for (QBankEntry &entry : BucketOf(name))
    if (strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

// The reference points into a bucket, so a later Add may invalidate it.
const QBankEntry &BankEntryTable::Find(const char *name) const
{
  QBankEntry *found = const_cast<BankEntryTable *>(this)->FindWritable(name);
  return found ? *found : BankEntryNotFound;
}

void BankEntryTable::Trim()
{
  for (AutoArray<QBankEntry> &bucket : _buckets) bucket.Realloc(bucket.Size());
}

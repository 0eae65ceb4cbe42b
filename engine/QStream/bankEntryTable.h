#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"
#include "essentials/Strings/rStringBank.h"

// A bank member as held in memory.
struct QBankEntry
{
  RStringB name; // lower-case, '/' turned into '\\'
  unsigned method = 0;
  unsigned unpackedSize = 0;
  long long offset = 0; // absolute position in the bank file
  unsigned timeStamp = 0;
  unsigned dataSize = 0;
  bool replacedByPlainFile = false;
  RString plainPath; // the replacing file as found on disk
};

// The members by name: buckets chosen by the byte-wise hash h * 33 + c, 15
// at start, rebuilt when they hold more than 16 entries each on average.
class BankEntryTable
{
  AutoArray<AutoArray<QBankEntry>> _buckets;
  int _stored = 0;

  AutoArray<QBankEntry> &BucketOf(const char *name);
  void Rebuild(int bucketCount);

public:
  BankEntryTable() { Clear(); }
  void Clear();
  // Room for count entries without a rebuild.
  void Prepare(int count);
  // A later entry of the same name replaces the earlier one.
  void Add(const QBankEntry &entry);
  // The entry of exactly this name, or BankEntryNotFound.
  const QBankEntry &Find(const char *name) const;
  QBankEntry *FindWritable(const char *name);
  // Each bucket shrinks to what it holds.
  void Trim();
  int Size() const { return _stored; }
  int BucketCount() const { return _buckets.Size(); }
  template <class F>
  void ForEach(F callback)
  {
    for (AutoArray<QBankEntry> &bucket : _buckets)
      for (QBankEntry &entry : bucket) callback(entry);
  }
};

// What a lookup answers when no member has the name (empty name).
extern const QBankEntry BankEntryNotFound;
inline bool IsBankEntryNotFound(const QBankEntry &entry) { return &entry == &BankEntryNotFound; }

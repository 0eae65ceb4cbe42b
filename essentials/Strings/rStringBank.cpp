/*
 * Interns names, so that equal texts share one body. A bank is a hash table of buckets of RString;
 * each stored entry holds one reference, and the handles RStringB and RStringBNoCase add theirs. A
 * handle that finds the count at 2 when it lets go is the last one besides the bank, and takes the
 * name out of the bank too. The table is made at the first insertion and dropped when the last
 * name leaves.
 */
#include "essentials/Strings/rStringBank.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include <cstring>

// Unkeyed, so a text hashes alike in every run, unlike NameHash, which places names in the banks.
// "ab" gives 97 * 33 + 98 = 3299; larger values wrap.
static unsigned HashBytes(const char *text, bool noCase)
{
  unsigned h = 0;
  for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s; ++s)
  {
    unsigned char c = *s;
    if (noCase && IsAsciiUpper(c)) c = static_cast<unsigned char>(c + ('a' - 'A'));
    h = h * 33 + c;
  }
  return h;
}

unsigned HashStringValue(const char *text) { return HashBytes(text, false); }

int HashString(const char *text, int modulo) { return HashStringModulo(HashBytes(text, false), modulo); }
int HashStringNoCase(const char *text, int modulo) { return HashStringModulo(HashBytes(text, true), modulo); }

int RStringBank::Hash(const char *text, int modulo) const
{
  if (modulo <= 0) modulo = _bucketCount;
  return HashStringModulo(_noCase ? NameHashNoCase(text) : NameHash(text), modulo);
}

// Must fold case just as the hash does, or equal names would be sought in different buckets.
bool RStringBank::Equal(const char *a, const char *b) const
{
  return _noCase ? AsciiCompareNoCase(a, b) == 0 : strcmp(a, b) == 0;
}

RStringBank::~RStringBank()
{
  LogMessage("RStringBank destruct");
  ForEach([](RString *s) {
    // The bank's own reference is 1; more means a handle is still out.
    if (s->GetRefCount() > 1)
      LogMessage("Error: String %s late release (%d)", s->Data(), s->GetRefCount());
  });
  Clear(true);
}

void RStringBank::Init()
{
  Clear(true);
}

// A miss is the address of _notFound, to be compared by pointer. A found slot lies inside a
// bucket, so later insertions or removals may invalidate it.
RString *RStringBank::Find(const char *text)
{
  if (!_table || _stored == 0) return &_notFound;
  Bucket &bucket = _table[Hash(text, _bucketCount)];
  for (RString &s : bucket)
    if (Equal(s.Data(), text)) return &s;
  return &_notFound;
}

void RStringBank::AddToBucket(Bucket &bucket, const RString &body)
{
  if (bucket.Size() + 1 > bucket.MaxSize())
  {
    // Capacity doubles from at least 1: a full bucket of 4 grows to 8.
    int cap = bucket.MaxSize() > 1 ? bucket.MaxSize() : 1;
    while (cap < bucket.Size() + 1) cap *= 2;
    bucket.Realloc(cap);
  }
  bucket.Add(body);
}

int RStringBank::Add(const RString &body)
{
  const char *text = body.Data();
  RString *slot = Find(text);
  if (slot != &_notFound)
  {
    *slot = body;
    return Hash(text, _bucketCount);
  }
  return Insert(body);
}

// Does not look for the text first; callers must have missed in Find, or the name would be stored
// twice.
int RStringBank::Insert(const RString &body)
{
  const char *text = body.Data();
  // Allows 16 names per bucket on average. With 15 buckets the 241st name makes m 32 and the table
  // grows to 31, then 63 and so on.
  if (16 * _bucketCount < _stored + 1)
  {
    int m = 2 * (_bucketCount + 1);
    while (16 * m - 16 < _stored + 1) m *= 2;
    Rehash(m - 1);
  }
  if (!_table)
  {
    if (_bucketCount <= 0) return -1;
    _table = new Bucket[static_cast<size_t>(_bucketCount)];
  }
  int index = Hash(text, _bucketCount);
  AddToBucket(_table[index], body);
  ++_stored;
  return index;
}

RString *RStringBank::FindOrAdd(const char *text)
{
  RString *slot = Find(text);
  if (slot != &_notFound) return slot;
  int index = Insert(RString(text));
  // The new entry is the last of its bucket, as insertion appends.
  return index < 0 ? &_notFound : &_table[index][_table[index].Size() - 1];
}

bool RStringBank::Remove(const char *text)
{
  if (!_table || _stored == 0) return false;
  Bucket &bucket = _table[Hash(text, _bucketCount)];
  for (int i = 0; i < bucket.Size(); ++i)
  {
    if (Equal(bucket[i].Data(), text))
    {
      bucket.Delete(i);
      // Clear deletes the table that bucket refers to, so nothing may use bucket after this.
      if (--_stored == 0) Clear(true);
      return true;
    }
  }
  return false;
}

void RStringBank::Rehash(int n)
{
  if (_table && n > 0)
  {
    Bucket *table = new Bucket[static_cast<size_t>(n)];
    // Places are computed with n, as _bucketCount still describes the old table and bounds this
    // loop. Without a table only the count is recorded.
    for (int b = 0; b < _bucketCount; ++b)
      for (RString &s : _table[b]) AddToBucket(table[Hash(s.Data(), n)], s);
    delete[] _table;
    _table = table;
  }
  _bucketCount = n;
}

void RStringBank::Clear(bool resetBucketCount)
{
  delete[] _table;
  _table = nullptr;
  _stored = 0;
  if (resetBucketCount) _bucketCount = 15;
}

RStringBank &StringBank()
{
  static RStringBank bank(false);
  return bank;
}

RStringBank &StringBankNoCase()
{
  static RStringBank bank(true);
  return bank;
}

// Both banks are made before every other static object of the program, so
// that they go after all of them at exit: the statics that hold interned
// strings (the expression language's tables among them) have released them
// by then, and what the banks still find held is a real leak.
namespace
{
struct BanksFirst
{
  BanksFirst()
  {
    StringBank();
    StringBankNoCase();
  }
};
// Priorities up to 100 are reserved for the implementation, so 101 is the earliest a program may
// ask for.
__attribute__((init_priority(101))) BanksFirst MakeBanksFirst;
} // namespace

void RStringB::Intern(const char *text, RStringBank &bank)
{
  if (!text || !*text) return;
  // The cast selects RString's assignment, which only counts references: a new name stands at 1 in
  // the bank and at 2 after this.
  static_cast<RString &>(*this) = *bank.FindOrAdd(text);
}

void RStringB::FreeFrom(RStringBank &bank)
{
  if (_body && _body->refCount == 2)
  {
    // Only this handle and the bank hold the body: drop it from the bank.
    RString keep(*this); // keeps the text alive during the removal
    // The count goes to 3 with keep, 2 after the removal and 1 after Free; the end of keep frees
    // the body.
    bank.Remove(_body->text);
    RString::Free();
    return;
  }
  RString::Free();
}

RStringB &RStringB::operator=(const RStringB &src)
{
  // Handles of one interned name share a body, so this covers more than self-assignment.
  if (_body == src._body) return *this;
  RStringB keep(src);
  FreeFrom(Bank());
  RString::operator=(keep);
  return *this;
}

RStringB &RStringB::operator=(RStringB &&src) noexcept
{
  // Moving onto itself would otherwise drop the name. The reference passes over without a change
  // of count.
  if (this != &src)
  {
    FreeFrom(Bank());
    _body = src._body;
    src._body = nullptr;
  }
  return *this;
}

// The first spelling stored wins: after "Foo", a handle made from "FOO" reads "Foo".
RStringBNoCase::RStringBNoCase(const char *text)
{
  if (!text || !*text) return;
  RStringBank &bank = StringBankNoCase();
  RString *slot = bank.Find(text);
  if (slot == bank.NotFound()) slot = bank.FindOrAdd(text);
  static_cast<RString &>(*this) = *slot;
}

RStringBNoCase &RStringBNoCase::operator=(const RStringBNoCase &src)
{
  if (_body == src._body) return *this;
  RStringBNoCase keep(src);
  Free();
  RString::operator=(keep);
  return *this;
}

// Follows the same rule of 2 as RStringB::FreeFrom, on the case-blind bank.
void RStringBNoCase::Free()
{
  if (_body && _body->refCount == 2)
  {
    RString keep(*this);
    StringBankNoCase().Remove(_body->text);
  }
  RString::Free();
}

// The banks are made on first use, so every static name below outlives
// neither of them.
static const bool BanksReady = (StringBank(), StringBankNoCase(), true);
// Statics of one file are made in order, so BanksReady comes first and the banks exist by now.
const RStringB EmptyName("");

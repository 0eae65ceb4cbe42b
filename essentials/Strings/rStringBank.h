#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"

// Hash set of shared string bodies: the bank keeps one reference to every
// body and drops a body when only the bank still holds it. Its buckets are
// chosen by NameHash (NameHashNoCase for a bank that ignores case).
class RStringBank
{
public:
  using Bucket = AutoArray<RString>;

private:
  Bucket *_table = nullptr;
  int _bucketCount = 15;
  int _stored = 0;
  bool _noCase;
  RString _notFound; // the "not found" slot; always empty

  static void AddToBucket(Bucket &bucket, const RString &body);
  // Adds a body whose text the bank does not hold; answers its bucket.
  int Insert(const RString &body);
  int Hash(const char *text, int modulo) const;
  bool Equal(const char *a, const char *b) const;

public:
  explicit RStringBank(bool noCase) : _noCase(noCase) {}
  ~RStringBank();
  RStringBank(const RStringBank &) = delete;
  RStringBank &operator=(const RStringBank &) = delete;

  void Init();
  // Address of the slot holding text, or NotFound().
  RString *Find(const char *text);
  const RString *NotFound() const { return &_notFound; }
  int Add(const RString &body);
  RString *FindOrAdd(const char *text);
  bool Remove(const char *text);
  void Rehash(int n);
  void Clear(bool resetBucketCount);
  template <class F>
  void ForEach(F callback)
  {
    if (!_table) return;
    for (int b = 0; b < _bucketCount; ++b)
      for (RString &s : _table[b]) callback(&s);
  }
  int BucketCount() const { return _bucketCount; }
  int Stored() const { return _stored; }
  bool HasTable() const { return _table != nullptr; }
};

// The case-sensitive and the case-insensitive global banks.
RStringBank &StringBank();
RStringBank &StringBankNoCase();

int HashString(const char *text, int modulo);
// HashString in two steps: the value of the text, worked out once, then its
// bucket for a modulo.
unsigned HashStringValue(const char *text);
inline int HashStringModulo(unsigned value, int modulo)
{
  return static_cast<int>(value % static_cast<unsigned>(modulo > 0 ? modulo : 1));
}
int HashStringNoCase(const char *text, int modulo);
// A hash value keyed by a secret drawn once per process (nameHash.cpp), for
// tables whose order nothing sees: names chosen to share one value under
// HashString (h * 33 + c has many such) spread over the buckets. NoCase
// lowers ASCII letters first.
unsigned NameHash(const char *text);
unsigned NameHashNoCase(const char *text);

// A string interned in the case-sensitive bank: equal texts share one body.
class RStringB : public RString
{
protected:
  static RStringBank &Bank() { return StringBank(); }
  void Intern(const char *text, RStringBank &bank);
  void FreeFrom(RStringBank &bank);

public:
  RStringB() = default;
  RStringB(const char *text) { Intern(text, Bank()); }
  RStringB(const RString &text) { Intern(text.Data(), Bank()); }
  RStringB(const RStringB &src) : RString(src) {}
  RStringB(RStringB &&src) noexcept : RString(std::move(src)) {}
  ~RStringB() { FreeFrom(Bank()); }
  RStringB &operator=(const RStringB &src);
  RStringB &operator=(RStringB &&src) noexcept;
  RStringB &operator=(const char *text) { return *this = RStringB(text); }
  void Free() { FreeFrom(Bank()); }
  // Interned strings compare by body first.
  bool operator==(const RStringB &other) const { return _body == other._body; }
  using RString::operator==;
};

// The same over the case-insensitive bank.
class RStringBNoCase : public RString
{
public:
  RStringBNoCase() = default;
  RStringBNoCase(const char *text);
  RStringBNoCase(const RStringBNoCase &src) : RString(src) {}
  ~RStringBNoCase() { Free(); }
  RStringBNoCase &operator=(const RStringBNoCase &src);
  void Free();
};

// The empty interned name and the name answered for unknown enum values.
extern const RStringB EmptyName;

#include "engine/Evaluator/varName.h"
#include <cstring>
#include <string>
#include <vector>

namespace
{
// FNV-1a: only picks a slot of the cache of recent names. Names chosen to
// share a slot only miss the cache; the table itself goes by NameHash.
unsigned QuickHash(const char *text, int length)
{
  unsigned h = 2166136261u;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}
} // namespace

// The records by NameHash, chained in buckets whose number is a power of
// two and grows with the records, one bucket a record. In front of it, the
// record last met in each slot of QuickHash: a compile meets the same few
// names again and again, and finds them there without the keyed hash.
class VarNameTable
{
  std::vector<VarName *> _buckets = std::vector<VarName *>(64);
  int _count = 0;
  static constexpr unsigned CacheSlots = 4096;
  VarName *_cache[CacheSlots] = {};

  static bool Holds(const VarName *name, const char *text, int length)
  {
    return name->_length == length && memcmp(name->_text.Data(), text, static_cast<size_t>(length)) == 0;
  }
  VarName *&Bucket(unsigned hash) { return _buckets[hash & (_buckets.size() - 1)]; }
  VarName *InBucket(unsigned hash, const char *text, int length)
  {
    for (VarName *name = Bucket(hash); name; name = name->_next)
      if (name->_hash == hash && Holds(name, text, length)) return name;
    return nullptr;
  }
  void Grow()
  {
    std::vector<VarName *> old(_buckets.size() * 2);
    old.swap(_buckets);
    for (VarName *name : old)
      while (name)
      {
        VarName *next = name->_next;
        VarName *&bucket = Bucket(name->_hash);
        name->_next = bucket;
        bucket = name;
        name = next;
      }
  }

public:
  // Never destroyed: records held by objects that outlive every other
  // static (the default namespace) forget themselves here at exit.
  static VarNameTable &Get()
  {
    static VarNameTable *table = new VarNameTable;
    return *table;
  }

  // text[0..length) holds no zero byte and is followed by one.
  Ref<VarName> Intern(const char *text, int length)
  {
    const unsigned quick = QuickHash(text, length);
    VarName *&cached = _cache[quick % CacheSlots];
    if (cached && cached->_quickHash == quick && Holds(cached, text, length)) return cached;
    const unsigned hash = NameHash(text);
    VarName *name = InBucket(hash, text, length);
    if (!name)
    {
      if (static_cast<size_t>(_count) >= _buckets.size()) Grow();
      Ref<VarName> made(new VarName(text, length, quick));
      made->_hash = hash;
      VarName *&bucket = Bucket(hash);
      made->_next = bucket;
      bucket = made;
      ++_count;
      cached = made;
      return made;
    }
    cached = name;
    return name;
  }

  VarName *Find(const NameKey &key)
  {
    const int length = static_cast<int>(strlen(key.Text()));
    return InBucket(key.Hash(), key.Text(), length);
  }

  void Forget(VarName *name)
  {
    VarName *&cached = _cache[name->_quickHash % CacheSlots];
    if (cached == name) cached = nullptr;
    for (VarName **link = &Bucket(name->_hash); *link; link = &(*link)->_next)
      if (*link == name)
      {
        *link = name->_next;
        --_count;
        return;
      }
  }

  int Count() const { return _count; }
};

VarName::VarName(const char *text, int length, unsigned quickHash)
  : _text(text, length), _length(length), _hash(0), _quickHash(quickHash), _local(text[0] == '_')
{
}

void VarName::OnUnused() const
{
  VarName *self = const_cast<VarName *>(this);
  VarNameTable::Get().Forget(self);
  delete self;
}

namespace
{
// Interns text[0..length) through a terminated copy on the stack (names are
// short), lowered when asked.
Ref<VarName> InternCopy(const char *text, int length, bool lower)
{
  char buffer[64];
  std::string longer;
  char *copy = buffer;
  if (length >= static_cast<int>(sizeof buffer))
  {
    longer.resize(static_cast<size_t>(length));
    copy = longer.data();
  }
  for (int i = 0; i < length; ++i)
  {
    char c = text[i];
    copy[i] = lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  copy[length] = 0;
  return VarNameTable::Get().Intern(copy, length);
}
} // namespace

Ref<VarName> InternName(const char *text, int length)
{
  if (text[length] == 0) return VarNameTable::Get().Intern(text, length);
  return InternCopy(text, length, false);
}

Ref<VarName> InternName(const char *text) { return VarNameTable::Get().Intern(text, static_cast<int>(strlen(text))); }

Ref<VarName> InternIdentifier(const char *text, int length) { return InternCopy(text, length, true); }

VarName *FindVarName(const NameKey &name) { return VarNameTable::Get().Find(name); }

int VarNameCount() { return VarNameTable::Get().Count(); }

#pragma once
#include <string>
#include <unordered_map>
#include <vector>

class ParamClass;

// While one lives (on its thread), lookups that go on from a class to its
// base remember, for that class and name, the next class of its base chain
// that holds an entry of that name, so that a chain is walked once instead of
// once for every lookup that starts inside it. A lookup that its first class
// answers, or that starts in a class without a base, costs nothing more and
// is not recorded. Lookups find what they find without it; the config must
// not change while it lives. For a series of reads of one config whose
// classes inherit in long chains, such as texture hints that each inherit
// from the one before.
class ParamBaseLookupMemo
{
  struct Key
  {
    const ParamClass *cls;
    std::string name; // in lower case: names compare ignoring ASCII case
    bool operator==(const Key &other) const { return cls == other.cls && name == other.name; }
  };
  struct KeyHash
  {
    size_t operator()(const Key &key) const
    {
      return std::hash<std::string>()(key.name) ^ (std::hash<const void *>()(key.cls) * 31);
    }
  };
  std::unordered_map<Key, ParamClass *, KeyHash> _holders;
  std::vector<const ParamClass *> _passed; // kept to spare an allocation per walk
  ParamBaseLookupMemo *_previous;

public:
  ParamBaseLookupMemo();
  ~ParamBaseLookupMemo();
  ParamBaseLookupMemo(const ParamBaseLookupMemo &) = delete;
  ParamBaseLookupMemo &operator=(const ParamBaseLookupMemo &) = delete;

  // The memo in force on this thread, or null.
  static ParamBaseLookupMemo *Active();
  // The first class after cls along its bases that holds name; null when none.
  ParamClass *HolderAfter(const ParamClass *cls, const char *name);
};

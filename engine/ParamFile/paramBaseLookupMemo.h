#pragma once
#include <string>
#include <unordered_map>

class ParamClass;

// While one lives (on its thread), lookups through base classes remember,
// for each class and name, the first class of its base chain (itself
// included) that holds an entry of that name, so that a chain is walked once
// instead of once for every lookup that starts inside it. Lookups find what
// they find without it; the config must not change while it lives. For a
// series of reads of one config whose classes inherit in long chains, such
// as texture hints that each inherit from the one before.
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
  ParamBaseLookupMemo *_previous;

public:
  ParamBaseLookupMemo();
  ~ParamBaseLookupMemo();
  ParamBaseLookupMemo(const ParamBaseLookupMemo &) = delete;
  ParamBaseLookupMemo &operator=(const ParamBaseLookupMemo &) = delete;

  // The memo in force on this thread, or null.
  static ParamBaseLookupMemo *Active();
  // The first class from cls along its bases that holds name; null when none.
  ParamClass *FirstHolder(ParamClass *cls, const char *name);
};

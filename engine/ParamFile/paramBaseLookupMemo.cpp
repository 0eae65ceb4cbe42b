#include "engine/ParamFile/paramBaseLookupMemo.h"
#include <vector>
#include "engine/ParamFile/paramClass.h"
#include "essentials/Strings/charTests.h"

namespace
{
thread_local ParamBaseLookupMemo *ActiveMemo = nullptr;
}

ParamBaseLookupMemo::ParamBaseLookupMemo() : _previous(ActiveMemo) { ActiveMemo = this; }

ParamBaseLookupMemo::~ParamBaseLookupMemo() { ActiveMemo = _previous; }

ParamBaseLookupMemo *ParamBaseLookupMemo::Active() { return ActiveMemo; }

ParamClass *ParamBaseLookupMemo::FirstHolder(ParamClass *cls, const char *name)
{
  Key key{cls, name};
  for (char &c : key.name) c = AsciiToLower(c);
  // Walk until a class that holds the name or one whose answer is known;
  // every class passed on the way has the same answer.
  std::vector<const ParamClass *> passed;
  ParamClass *holder = cls;
  while (holder)
  {
    key.cls = holder;
    auto known = _holders.find(key);
    if (known != _holders.end())
    {
      holder = known->second;
      break;
    }
    if (holder->FindIndex(name) >= 0)
    {
      _holders.emplace(key, holder);
      break;
    }
    passed.push_back(holder);
    holder = holder->GetBaseClass();
  }
  for (const ParamClass *p : passed)
  {
    key.cls = p;
    _holders.emplace(key, holder);
  }
  return holder;
}

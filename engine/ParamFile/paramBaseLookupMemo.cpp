#include "engine/ParamFile/paramBaseLookupMemo.h"
#include "engine/ParamFile/paramClass.h"
#include "essentials/Strings/charTests.h"

namespace
{
thread_local ParamBaseLookupMemo *ActiveMemo = nullptr;
}

ParamBaseLookupMemo::ParamBaseLookupMemo() : _previous(ActiveMemo) { ActiveMemo = this; }

ParamBaseLookupMemo::~ParamBaseLookupMemo() { ActiveMemo = _previous; }

ParamBaseLookupMemo *ParamBaseLookupMemo::Active() { return ActiveMemo; }

ParamClass *ParamBaseLookupMemo::HolderAfter(const ParamClass *cls, const char *name)
{
  Key key{cls, name};
  for (char &c : key.name) c = AsciiToLower(c);
  // Walk until a class that holds the name, the end of the chain or a class
  // whose answer is known; every class passed on the way has the same answer.
  _passed.clear();
  ParamClass *holder = nullptr;
  for (const ParamClass *c = cls;;)
  {
    key.cls = c;
    auto known = _holders.find(key);
    if (known != _holders.end())
    {
      holder = known->second;
      break;
    }
    _passed.push_back(c);
    holder = c->GetBaseClass();
    if (!holder || holder->FindIndex(name) >= 0) break;
    c = holder;
  }
  for (const ParamClass *p : _passed)
  {
    key.cls = p;
    _holders.emplace(key, holder);
  }
  return holder;
}

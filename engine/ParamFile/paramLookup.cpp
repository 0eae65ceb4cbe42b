#include "engine/ParamFile/paramClass.h"
#include "engine/ParamFile/paramBaseLookupMemo.h"
#include "essentials/appFrame.h"
#include <cstring>
#include <string>

namespace
{
// Brent's cycle detection over a walk of classes: Step answers false once the
// walk has come back to a class it passed.
class LoopGuard
{
  const ParamClass *_mark;
  int _power = 1, _length = 0;

public:
  explicit LoopGuard(const ParamClass *start) : _mark(start) {}
  bool Step(const ParamClass *next)
  {
    if (next == _mark) return false;
    if (++_length == _power)
    {
      _mark = next;
      _power *= 2;
      _length = 0;
    }
    return true;
  }
};
} // namespace

ParamEntryHandle ParamClass::LookupHere(const char *name, const IParamVisibleTest &test)
{
  int i = FindIndex(name);
  if (i < 0) return ParamEntryHandle();
  if (!test.IsVisible(this, _entries[i]))
  {
    LogMessage("Entry %s in %s is not visible", _entries[i]->GetName().Data(), _name.Data());
    return ParamEntryHandle();
  }
  LoadPlaceholder(i);
  ParamEntry *entry = _entries[i];
  if (entry->IsClass())
  {
    ParamClass *cls = entry->GetClassInterface();
    return ParamEntryHandle(cls, cls);
  }
  return ParamEntryHandle(this, entry);
}

ParamEntryHandle ParamClass::Lookup(const char *name, bool searchParents, bool searchBases,
                                    const IParamVisibleTest &test)
{
  // Each scope is searched with its base chain; the enclosing classes follow.
  // A memo in force leads from a class to the next one of its chain that
  // holds the name, past those that lack it.
  ParamBaseLookupMemo *memo = searchBases ? ParamBaseLookupMemo::Active() : nullptr;
  for (ParamClass *scope = this; scope; scope = searchParents ? scope->_parent.Get() : nullptr)
    for (ParamClass *cls = scope; cls;)
    {
      if (ParamEntryHandle found = cls->LookupHere(name, test)) return found;
      if (!searchBases || !cls->_base) break;
      cls = memo ? memo->HolderAfter(cls, name) : cls->_base.Get();
    }
  return ParamEntryHandle();
}

ParamEntryHandle ParamClass::FindEntry(const char *name, const IParamVisibleTest &test)
{
  return Lookup(name, false, true, test);
}

ParamEntryHandle ParamClass::FindEntryNoInheritance(const char *name, const IParamVisibleTest &test)
{
  return Lookup(name, false, false, test);
}

ParamEntryHandle ParamClass::GetEntryByName(const char *name)
{
  ParamEntryHandle found = FindEntry(name);
  if (found)
  {
    if (found->IsClass()) return found;
    return ParamEntryHandle(this, found.GetEntry(), found.GetOwner());
  }
  ReportErrorCode(LSBadStructure, "No entry '%s'.", GetContext(name).Data());
  return ErrorHandle();
}

ParamEntryHandle ParamClass::FindEntryPath(const char *path)
{
  ParamEntryHandle h(this, this);
  if (!path) return h;
  const char *rest = path;
  while (const char *slash = strchr(rest, '/'))
  {
    std::string element(rest, static_cast<size_t>(slash - rest));
    if (element.empty()) return h;
    ParamEntryHandle found = h.GetOwner()->FindEntry(element.c_str());
    if (!found || !found->GetLoadedClassInterface()) return h;
    h = found;
    rest = slash + 1;
    if (!*rest) return h;
  }
  if (!*rest) return h;
  ParamEntryHandle found = h.GetOwner()->FindEntry(rest);
  if (found && found->GetLoadedClassInterface()) h = found;
  return h;
}

bool ParamClass::CheckEntryVisible(const char *name, const IParamVisibleTest &test)
{
  // Each step goes to the base when there is one, else to the parent; such a
  // walk can come back to where it started, which is reported as a loop.
  LoopGuard guard(this);
  for (ParamClass *cls = this; cls;)
  {
    int i = cls->FindIndex(name);
    if (i >= 0)
    {
      if (test.IsVisible(cls, cls->_entries[i])) return true;
      LogMessage("Entry %s in %s is not visible", cls->_entries[i]->GetName().Data(), cls->_name.Data());
    }
    ParamClass *next = cls->_base ? cls->_base.Get() : cls->_parent.Get();
    if (next && !guard.Step(next))
    {
      LogError("Config: class loop met while looking for '%s' from '%s'", name, GetContext().Data());
      return false;
    }
    cls = next;
  }
  return false;
}

bool ParamClass::CheckVisible(const IParamVisibleTest &test) const
{
  const ParamClass *cls = this;
  while (cls->_parent)
  {
    if (!test.IsVisible(cls->_parent, cls)) return false;
    cls = cls->_parent;
  }
  return test.IsVisible(cls);
}

ParamEntryHandle ParamClass::GetParent() { return ParamEntryHandle(_parent, _parent); }
ParamEntryHandle ParamClass::GetBase() { return ParamEntryHandle(_base, _base); }

bool ParamClass::RequestEntry(const char *name, bool withBases)
{
  if (!_source) return true;
  if (!RequestBase(_source, name)) return false;
  ParamEntryHandle found = FindEntry(name);
  if (!found) return true;
  ParamClass *cls = found->GetLoadedClassInterface();
  for (; cls; cls = withBases ? cls->_base.Get() : nullptr)
    if (!cls->IsFullyLoaded(true)) return false;
  return true;
}

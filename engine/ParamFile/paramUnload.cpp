/*
 * Lets classes of a config tree be dropped from memory and read back on demand. LoadPlaceholder
 * turns a placeholder entry into a class filled by its source, and UnloadEntry turns a class back
 * into a placeholder that keeps its name, source, offset and size. Lock counts decide when: an
 * unloadable class enters its file's unload list when its last lock goes and leaves it on the next
 * one. Base and parent links count as locks too, so CountSelfLocks separates a subtree's own links
 * from outside holders.
 */
#include "engine/ParamFile/paramClass.h"
#include "engine/ParamFile/paramFile.h"
#include "essentials/appFrame.h"

// --- locks and the unload list

void ParamClass::JoinUnloadList()
{
  ParamFile *file = _source ? _source->GetFile() : nullptr;
  if (!file)
  {
    ParamFailure(925, "We need a file for unloading");
    return;
  }
  if (!IsInUnloadList()) file->AddToUnloadList(this);
}

void ParamClass::LeaveUnloadList()
{
  if (!IsInUnloadList()) return;
  ParamFile *file = _source ? _source->GetFile() : nullptr;
  if (!file)
  {
    ParamFailure(895, "We need a file for unloading");
    _unloadLink.Unlink(); // never leave a dangling link behind
    return;
  }
  file->RemoveFromUnloadList(this);
}

void ParamClass::Lock()
{
  // Only the step from 0 to 1 touches the list; further locks just raise the count.
  if (_lockCount++ == 0) LeaveUnloadList();
}

void ParamClass::Unlock()
{
  --_lockCount;
  if (_detached)
  {
    FreeDetachedIfUnheld();
    // FreeDetachedIfUnheld may have deleted this object, so no member may be touched after it.
    return;
  }
  if (_lockCount == 0 && CanUnload()) JoinUnloadList();
}

// A class removed from its tree while locked is freed once only its own
// subtree holds it (links made inside it after the removal count as its own).
void ParamClass::FreeDetachedIfUnheld()
{
  if (_lockCount != CountSelfLocks(this)) return;
  _detached = false; // the unlinking below unlocks this class again
  UnlinkTree();
  delete this;
}

void ParamClass::LockAll()
{
  for (ParamClass *cls = this; cls; cls = cls->_base)
  {
    // The class is locked before its placeholders are loaded, and they are loaded so that each
    // member class can carry a lock of its own.
    cls->Lock();
    for (int i = 0; i < cls->_entries.Size(); ++i)
    {
      cls->LoadPlaceholder(i);
      if (ParamClass *member = cls->_entries[i]->GetLoadedClassInterface()) member->LockAll();
    }
  }
}

void ParamClass::UnlockAll()
{
  // Base first, then the members, then the class itself.
  AutoArray<ParamClass *> chain;
  // The chain is collected before any unlocking, because Unlock can free a detached class and its
  // _base could then not be read. D derived from B gives D, B and is unlocked as B, D.
  for (ParamClass *cls = this; cls; cls = cls->_base) chain.Add(cls);
  for (int k = chain.Size() - 1; k >= 0; --k)
  {
    ParamClass *cls = chain[k];
    for (ParamEntry *entry : cls->_entries)
      if (ParamClass *member = entry->GetLoadedClassInterface()) member->UnlockAll();
    cls->Unlock();
  }
}

ParamClassLinkInfo ParamClass::GetLinkInfo()
{
  ParamClassLinkInfo info;
  info.parent = _parent.Get();
  info.name = _name;
  info.source = _source;
  return info;
}

// --- sources

void ParamClass::SetSource(IParamClassSource *source, bool recursive)
{
  bool willUnload = _parent && source && source->CanUnload();
  if (!willUnload) LeaveUnloadList(); // listed under the old source
  _source = source;
  if (_lockCount == 0 && CanUnload()) JoinUnloadList();
  if (recursive)
    for (ParamEntry *entry : _entries)
      if (entry->IsClass()) entry->SetSource(source, true);
}

void ParamClass::SetSourceAndRegister(IParamClassSource *source) { SetSource(source, true); }

void ParamClass::DisableStreaming(bool recursive)
{
  // The list is reached through _source, so the class has to leave it before _source is freed.
  if (_lockCount == 0 && CanUnload()) LeaveUnloadList();
  _source.Free();
  if (!recursive) return;
  for (int i = 0; i < _entries.Size(); ++i)
  {
    LoadPlaceholder(i);
    if (ParamClass *member = _entries[i]->GetLoadedClassInterface()) member->DisableStreaming(true);
  }
}

// --- placeholders

void ParamClass::LoadPlaceholder(int index)
{
  ParamClassPlaceholder *placeholder = _entries[index]->GetPlaceholder();
  if (!placeholder) return;
  auto *cls = new ParamClass(placeholder->GetName());
  cls->_source = placeholder->_source;
  cls->_sourceOffset = placeholder->_sourceOffset;
  cls->_sourceSize = placeholder->_sourceSize;
  cls->_parent = this;
  if (cls->_sourceOffset < 0) ParamAssertFailure(2520, "cls->_sourceOffset>=0");
  // The new class takes the slot before LoadClass runs, so code that reaches this entry during the
  // load finds the class and not the disposed placeholder.
  _entries[index] = cls;
  DisposeEntry(placeholder);
  if (cls->_source) cls->_source->LoadClass(cls, cls->GetName());
}

int ParamClass::CountSelfLocks(const ParamClass *cls) const
{
  // Each base or parent link to cls stands for one lock on it. Two loaded members whose parent is
  // cls give 0 + 1 + 1 = 2, so a lock count of 2 then means that nobody outside holds it.
  int count = (_base.Get() == cls) + (_parent.Get() == cls);
  for (const ParamEntry *entry : _entries)
    if (const ParamClass *member = entry->GetLoadedClassInterface()) count += member->CountSelfLocks(cls);
  return count;
}

void ParamClass::UnlinkTree()
{
  for (ParamEntry *entry : _entries)
    if (ParamClass *member = entry->GetLoadedClassInterface()) member->UnlinkTree();
  LinkBase(nullptr);
  _parent.Free();
}

void ParamClass::UnloadEntry(int index)
{
  ParamClass *cls = _entries[index]->GetClassInterface();
  if (!cls)
  {
    ParamFailure(2538, "Cannot unload non-class");
    return;
  }
  // More locks than the subtree's own links mean an outside holder, whose pointer would dangle
  // after the delete.
  if (cls->_lockCount > cls->CountSelfLocks(cls))
  {
    LogMessage("Error: Cannot unload %s", cls->GetContext().Data());
    return;
  }
  cls->UnlinkTree();
  // UnlinkTree drops the members' parent links and so unlocks cls, which can put it on the unload
  // list; leaving the list therefore comes second.
  cls->LeaveUnloadList();
  auto *placeholder = new ParamClassPlaceholder(cls->_name, cls->_source, cls->_sourceOffset, cls->_sourceSize);
  if (cls->_sourceOffset < 0) ParamAssertFailure(2558, "cls->_sourceOffset>=0");
  _entries[index] = placeholder;
  delete cls;
}

void ParamClass::UnloadUnlocked()
{
  // Unloading a class can release its base, so passes repeat while they achieve something. With A
  // at 0 and B derived from A at 1, the first pass skips A and unloads B; the second unloads A.
  for (;;)
  {
    bool unloaded = false;
    int remaining = 0;
    for (int i = 0; i < _entries.Size(); ++i)
    {
      ParamEntry *entry = _entries[i];
      if (entry->GetPlaceholder()) continue;
      ParamClass *cls = entry->GetLoadedClassInterface();
      if (!cls || !cls->CanUnload()) continue;
      if (cls->_lockCount == cls->CountSelfLocks(cls))
      {
        UnloadEntry(i);
        unloaded = true;
      }
      else ++remaining;
    }
    if (!unloaded || remaining == 0) return;
  }
}

bool ParamClass::IsFullyLoaded(bool recursive)
{
  for (ParamEntry *entry : _entries)
  {
    if (ParamClassPlaceholder *placeholder = entry->GetPlaceholder())
    {
      IParamClassSource *source = placeholder->_source;
      // A placeholder passes once its source has the data ready; it is not turned into a class
      // here.
      if (source && !source->RequestData(placeholder->_sourceOffset, placeholder->_sourceSize)) return false;
    }
    else if (ParamClass *member = entry->GetLoadedClassInterface())
    {
      if (recursive && !member->IsFullyLoaded(true)) return false;
    }
  }
  return true;
}

bool ParamClass::RequestBase(IParamClassSource *source, const char *name)
{
  // Follows the chain of base names inside this class; the deepest base is
  // loaded first. A chain of names that comes back on itself is refused.
  AutoArray<int> chain;
  RStringB current(name);
  bool ok = false;
  for (;;)
  {
    int i = FindIndex(current);
    if (i < 0)
    {
      ParamFailure(2728, "Base class requested not found");
      ok = true;
      break;
    }
    if (chain.Find(i) >= 0)
    {
      LogError("Config: base class loop at %s", GetContext(current).Data());
      break;
    }
    ParamClassPlaceholder *placeholder = _entries[i]->GetPlaceholder();
    RStringB baseName;
    if (placeholder)
    {
      // No entry has been loaded yet, so stopping for lack of data leaves them all as they were
      // and the caller can ask again.
      if (!source->RequestData(placeholder->_sourceOffset, placeholder->_sourceSize)) break;
      if (placeholder->_sourceOffset < 0) ParamAssertFailure(2491, "cls->_sourceOffset>=0");
      if (!source->GetBaseName(baseName, placeholder)) break;
    }
    chain.Add(i);
    if (baseName.IsEmpty())
    {
      ok = true;
      break;
    }
    current = baseName;
  }
  // For C derived from B derived from A the chain holds C, B, A and is loaded as A, B, C.
  if (ok)
    for (int k = chain.Size() - 1; k >= 0; --k) LoadPlaceholder(chain[k]);
  return ok;
}

void ParamClass::SetBaseByName(const char *name)
{
  if (!name || !*name)
  {
    LinkBase(nullptr);
    return;
  }
  ParamClass *parent = _parent;
  ParamEntryHandle found;
  if (parent)
  {
    int k = parent->FindIndex(name);
    int r = parent->FindIndex(_name);
    // k is the place of the base and r that of this class, negative while it is not listed. With A
    // at 0 and B at 1, B finds A here; a class naming itself has k == r and looks in the parent's
    // base or farther out.
    if (k >= 0 && (r < 0 || k < r))
    {
      // A base must be defined before the class in the same parent.
      parent->LoadPlaceholder(k);
      ParamClass *cls = parent->_entries[k]->GetClassInterface();
      if (cls) found = ParamEntryHandle(cls, cls);
    }
    else
    {
      if (parent->_base) found = parent->_base->Lookup(name, true, true);
      if (!found && parent->_parent) found = parent->_parent->Lookup(name, true, true);
    }
  }
  ParamClass *base = found ? found->GetClassInterface() : nullptr;
  if (!base)
  {
    LogError("Cannot find base %s for %s", name, GetContext().Data());
    LinkBase(nullptr);
    return;
  }
  if (!SetBase(base)) LinkBase(nullptr);
}

// --- the source wrapper that forbids unloading

void ParamClassOwnerIndirectNoUnload::LoadClass(ParamClass *, const RStringB &) { ParamFailure(1430, "Not implemented"); }

// The name is left as passed in, and RequestBase reads an empty one as a class without a base.
bool ParamClassOwnerIndirectNoUnload::GetBaseName(RStringB &, const ParamClassPlaceholder *)
{
  ParamFailure(1424, "Not implemented");
  return true;
}

RString ParamClassOwnerIndirectNoUnload::GetSourceId() const { return _inner ? _inner->GetSourceId() : RString(); }

RString ParamClassOwnerIndirectNoUnload::GetOwnerName() const
{
  return GetSourceId() + RString(":") + GetDebugName();
}

RString ParamClassOwnerIndirectNoUnload::GetDebugName() const
{
  return RString("(") + (_inner ? _inner->GetDebugName() : RString()) + RString(" - no unload)");
}

void ParamClassOwnerIndirectNoUnload::SetOwnerName(const RString &)
{
  ParamFailure(1444, "SetOwnerName should never be used on indirect classes");
}

/*
 * Holds the entries of one config class and ties it to its parent, its base and the source it can
 * be read from. Entries are found by name, ignoring case, through an optional index or a scan, and
 * AddEntry refuses duplicates. Handles and locks can outlast the removal of an entry, so entries
 * leave through DisposeEntry and not by a plain delete. When an index exists, its positions must
 * follow the changes of _entries. The access mode limits changes and also picks what goes into the
 * check value.
 */
#include "engine/ParamFile/paramClass.h"
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"

ParamClass::ParamClass(const RStringB &name) : ParamEntry(name) { _unloadLink.owner = this; }

ParamClass::~ParamClass()
{
  if (_lockCount != 0)
  {
    LogMessage("Class %s destroyed with lock count %d", _name.Data(), _lockCount);
    ParamFailure(748, "Class destroyed, but still locked");
  }
  LeaveUnloadList();
  if (IsInUnloadList())
  {
    ParamAssertFailure(754, "!IsInList()");
    _unloadLink.Unlink();
  }
  _source.Free();
  _parent.Free();
  // Takes back the count held on the base; a stale one would make SetBase there walk chains for a
  // class that is gone.
  LinkBase(nullptr);
  DeleteAllEntries();
  _index.reset();
}

void ParamClass::DisposeEntry(ParamEntry *entry)
{
  if (ParamClass *cls = entry->GetLoadedClassInterface())
  {
    // Links inside the removed tree hold locks as well; once they are cut, a count above zero
    // means a holder outside.
    cls->UnlinkTree();
    if (cls->_lockCount > 0)
    {
      // Still held by a handle or by a link from outside the removed tree.
      cls->_detached = true;
      cls->LeaveUnloadList();
      return;
    }
  }
  else if (entry->_handles > 0)
  {
    entry->_removed = true; // the last handle frees it
    return;
  }
  delete entry;
}

void ParamClass::DeleteAllEntries()
{
  // The list is emptied first, so anything that looks into this class during the disposal finds no
  // entry that is already gone.
  AutoArray<ParamEntry *> entries;
  entries.Swap(_entries);
  for (ParamEntry *entry : entries) DisposeEntry(entry);
}

// --- structure

int ParamClass::FindIndex(const char *name) const
{
  if (_index) return _index->Find(name);
  for (int i = 0; i < _entries.Size(); ++i)
    if (AsciiCompareNoCase(_entries[i]->GetName().Data(), name) == 0) return i;
  return -1;
}

ParamEntry *ParamClass::AddEntry(ParamEntry *entry, bool guaranteedUnique)
{
  // Ownership passes to this method: a refused entry is disposed of here, so after null the caller
  // must not touch it unless it holds a lock.
  int i = FindIndex(entry->GetName());
  if (i >= 0)
  {
    const char *existing = _entries[i]->GetName().Data();
    if (guaranteedUnique)
    {
      ParamFailure(3280, "Guaranteed unique Entry already exists");
      LogError("Config: '%s' already defined in '%s'.", existing, _name.Data());
    }
    ParamFailure(3297, "Entry already exists");
    ReportWarning("Config: '%s' already defined in '%s'.", existing, _name.Data());
    DisposeEntry(entry);
    return nullptr;
  }
  int position = _entries.Add(entry);
  if (_index) _index->Add(entry->GetName(), position);
  return entry;
}

bool ParamClass::SetParent(ParamClass *parent)
{
  // The walk starts at parent itself, so placing a class inside itself is refused too. On refusal
  // the old parent stays.
  for (ParamClass *p = parent; p; p = p->_parent)
    if (p == this)
    {
      LogError("Config: '%s' cannot be placed inside '%s' (loop)", GetContext().Data(), parent->GetContext().Data());
      return false;
    }
  _parent = parent;
  return true;
}

void ParamClass::LinkBase(ParamClass *base)
{
  // SetBase relies on _derivedCount to skip its walk, so a change of _base has to go through here.
  if (_base) --_base->_derivedCount;
  _base = base;
  if (base) ++base->_derivedCount;
}

bool ParamClass::SetBase(ParamClass *base)
{
  // A chain from base can come back here only through a class that derives
  // from this one; without such a class only base itself can be this.
  bool loop = base == this;
  // If B derives from A, then A.SetBase(B) finds a count of 1 on A, walks from B to A and refuses.
  // A null base skips the walk and just unlinks.
  if (_derivedCount > 0)
    for (ParamClass *b = base; b && !loop; b = b->_base) loop = b == this;
  if (loop)
  {
    LogError("Config: base class loop - '%s' cannot derive from '%s'", GetContext().Data(), base->GetContext().Data());
    return false;
  }
  LinkBase(base);
  return true;
}

void ParamClass::CheckModify(const char *name) const
{
  // Only logs; the caller has to give up the change itself.
  if (_access <= PAWritable) return;
  if (_access == PAAddOnly) LogMessage("Trying to modify add-only entry %s", GetContext(name).Data());
  else LogMessage("Trying to modify read-only entry %s", GetContext(name).Data());
}

bool ParamClass::CanUnload() const { return _parent && _source && _source->CanUnload(); }

void ParamClass::CopySource(const ParamEntry &other)
{
  if (!other.IsClass())
  {
    ParamFailure(2933, "Cannot get a source from non-class");
    return;
  }
  const ParamClass *cls = other.GetLoadedClassInterface();
  if (!cls)
  {
    ParamFailure(2945, "Not a class?");
    return;
  }
  _source = cls->_source;
  _sourceOffset = cls->_sourceOffset;
  _sourceSize = cls->_sourceSize;
}

int ParamClass::GetMemoryUsed() const
{
  // Counts the reserved slots, not just the used ones. Each entry adds its own object, while this
  // object is left for the parent to add.
  int size = _entries.MaxSize() * static_cast<int>(sizeof(void *));
  for (const ParamEntry *entry : _entries) size += entry->GetObjectSize() + entry->GetMemoryUsed();
  return size;
}

void ParamClass::SetAccessModeRecursive(int mode)
{
  _access = mode;
  for (ParamEntry *entry : _entries) entry->SetAccessModeRecursive(mode);
}

RString ParamClass::GetSourceId() const
{
  if (!_source)
  {
    ParamFailure(2869, "No owner");
    return RString();
  }
  return _source->GetSourceId();
}

RString ParamClass::GetOwnerName() const
{
  if (!_source)
  {
    ParamFailure(2879, "No owner");
    return RString();
  }
  return _source->GetOwnerName();
}

void ParamClass::SetFile(ParamFile *file)
{
  for (ParamEntry *entry : _entries) entry->SetFile(file);
}

void ParamClass::ReserveEntries(int n)
{
  if (_entries.MaxSize() < n) _entries.Realloc(n);
}

// --- modification

void ParamClass::Add(const RStringB &name, int value)
{
  // Bases are not searched, so an inherited entry of this name stays untouched and a new one is
  // made here.
  if (ParamEntryHandle found = FindEntryNoInheritance(name)) found->SetValue(value);
  else AddEntry(new ParamValueInt(name, value), true);
}

void ParamClass::Add(const RStringB &name, float value)
{
  if (ParamEntryHandle found = FindEntryNoInheritance(name)) found->SetValue(value);
  else AddEntry(new ParamValueFloat(name, value), true);
}

void ParamClass::Add(const RStringB &name, const RStringB &value)
{
  if (_access >= PAReadOnly)
  {
    CheckModify(name);
    return;
  }
  if (ParamEntryHandle found = FindEntryNoInheritance(name))
  {
    // A mode above PAWritable but below PAReadOnly takes new names but keeps the values already
    // there.
    if (_access <= PAWritable) found->SetValue(value);
    else CheckModify(name);
    return;
  }
  AddEntry(new ParamValueString(name, RString(value)), true);
}

ParamClassPtr ParamClass::AddClass(const RStringB &name, bool guaranteedUnique, bool declaration)
{
  if (_access >= PAReadOnly)
  {
    CheckModify(name);
    return ParamClassPtr();
  }
  // guaranteedUnique only spares this search; AddEntry looks for the name in either case.
  if (!guaranteedUnique)
  {
    if (ParamEntryHandle found = FindEntryNoInheritance(name))
    {
      if (!found->IsClass()) ParamAssertFailure(3230, "entry->IsClass()");
      return ParamClassPtr(found->GetClassInterface());
    }
  }
  ParamClass *cls = declaration ? new ParamClassDecl(name) : new ParamClass(name);
  cls->SetParent(this);
  ParamClassPtr result(cls); // keeps the class alive through a refused insertion
  // While result holds the class, DisposeEntry only detaches a refused one, so it lives until
  // result.Free().
  if (!AddEntry(cls, true))
  {
    // The name exists: the new class was destroyed; answer the existing one.
    result.Free();
    ParamEntryHandle found = FindEntryNoInheritance(name);
    if (found) result = found->GetClassInterface();
  }
  return result;
}

ParamEntryHandle ParamClass::AddArray(const RStringB &name)
{
  if (_access >= PAReadOnly)
  {
    CheckModify(name);
    return ParamEntryHandle();
  }
  if (ParamEntryHandle found = FindEntryNoInheritance(name))
  {
    if (!found->IsArray()) ParamAssertFailure(3250, "entry->IsArray()");
    found->Clear();
    return found;
  }
  ParamEntry *array = AddEntry(new ParamArray(name), true);
  return array ? ParamEntryHandle(this, array) : ParamEntryHandle();
}

void ParamClass::Delete(const RStringB &name)
{
  int i = FindIndex(name);
  if (i < 0) return;
  if (ParamClass *cls = _entries[i]->GetLoadedClassInterface())
  {
    // UnloadEntry may put another object in the slot, so the entry is read from _entries again
    // below.
    if (_source && _source->CanUnload()) UnloadEntry(i);
    else cls->UnlinkTree();
  }
  ParamEntry *entry = _entries[i];
  _entries.Delete(i);
  if (_index)
  {
    // The name belongs to the entry, so this comes before the disposal. Deleting position 2 of 5
    // entries moves 3 and 4 down to 2 and 3, and these are added again with their new positions.
    _index->Remove(entry->GetName());
    for (int j = i; j < _entries.Size(); ++j) _index->Add(_entries[j]->GetName(), j);
  }
  DisposeEntry(entry);
}

ParamEntryHandle ParamClass::GetEntry(int index)
{
  if (index < 0 || index >= _entries.Size())
  {
    ReportErrorCode(LSBadStructure, "'%s' has no entry %d.", GetContext().Data(), index);
    return ErrorHandle();
  }
  LoadPlaceholder(index);
  return ParamEntryHandle(this, _entries[index]);
}

void ParamClass::OptimizeFind()
{
  if (CanUnload())
  {
    LogError("%s: Cannot optimize entry find for restorable classes", GetContext().Data());
    return;
  }
  BuildIndex();
}

void ParamClass::BuildIndex()
{
  auto index = std::make_unique<ParamEntryIndex>();
  index->Init(_entries.Size());
  for (int i = 0; i < _entries.Size(); ++i) index->Add(_entries[i]->GetName(), i);
  index->Compact();
  _index = std::move(index);
}

// --- check value

void ParamClass::CalculateCheckValue(CheckValueAccumulator &sum)
{
  int access = GetAccessMode();
  for (int i = 0; i < _entries.Size(); ++i)
  {
    // Placeholders are loaded first, so the sum does not depend on which classes happen to be in
    // memory.
    LoadPlaceholder(i);
    ParamEntry *entry = _entries[i];
    // In a class at or below PAReadOnly plain entries are left out, but nested classes are still
    // visited, as each goes by its own access mode.
    if (access > PAReadOnly || entry->IsClass()) entry->CalculateCheckValue(sum);
  }
  if (access > PAReadOnly)
  {
    sum.Add(_name.Data(), _name.GetLength());
    if (_base) sum.Add(_base->GetName().Data(), _base->GetName().GetLength());
  }
}

// Makes the same walk and access test as CalculateCheckValue, but stops at the first class above
// PAReadOnly.
bool ParamClass::HasCheckedContent()
{
  if (GetAccessMode() > PAReadOnly) return true;
  for (int i = 0; i < _entries.Size(); ++i)
  {
    LoadPlaceholder(i);
    ParamEntry *entry = _entries[i];
    if (entry->IsClass() && entry->HasCheckedContent()) return true;
  }
  return false;
}

/*
 * Keeps config entries alive while they are referred to, builds the path shown in messages and
 * gives default answers for operations that an entry does not support. A ParamEntryHandle locks
 * classes and counts handles on other entries; a ParamClassPtr holds one class lock. A default
 * that refuses with a structure error names the entry by its GetContext path, then answers a
 * neutral value or the shared error entry, so a subclass overrides just what its kind supports.
 */
#include "engine/ParamFile/paramEntry.h"
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramClass.h"
#include "essentials/appFrame.h"
#include <cstring>
#include <string>
#include <utility>

static const char *const SourceName = "ParamFile/paramFile";

void ParamFailure(int line, const char *text) { ReportFailureAt(SourceName, line, text); }
void ParamAssertFailure(int line, const char *condition)
{
  ReportAssertionFailed(SourceName, line, condition);
}

const IParamVisibleTest &AllVisible()
{
  static const ParamEntryAllVisible test;
  return test;
}

// --- handles and class pointers

ParamEntryHandle::ParamEntryHandle(ParamClass *owner, ParamEntry *entry, ParamClass *holder)
  : _owner(owner), _entry(entry), _holder(holder != owner ? holder : nullptr)
{
  Acquire();
}

// Locks the owner and a different holder, then secures the entry: a loaded class by its own lock,
// another entry by its handle count. A handle on a value in class A thus adds one lock to A and
// one to _handles; with A as both owner and entry it adds one lock. Free must undo exactly these
// steps.
void ParamEntryHandle::Acquire()
{
  if (_owner) _owner->Lock();
  if (_holder) _holder->Lock();
  if (!_entry || _entry == _owner) return;
  if (ParamClass *cls = _entry->GetLoadedClassInterface()) cls->Lock();
  else ++_entry->_handles;
}

ParamEntryHandle::ParamEntryHandle(const ParamEntryHandle &src) : _owner(src._owner), _entry(src._entry), _holder(src._holder)
{
  Acquire();
}

// Takes over the source's locks without touching a count; the emptied source then has nothing to
// free.
ParamEntryHandle::ParamEntryHandle(ParamEntryHandle &&src) noexcept
  : _owner(src._owner), _entry(src._entry), _holder(src._holder)
{
  src._owner = nullptr;
  src._entry = nullptr;
  src._holder = nullptr;
}

ParamEntryHandle &ParamEntryHandle::operator=(const ParamEntryHandle &src)
{
  ParamEntryHandle copy(src); // taken before the old target is let go
  // With self-assignment the copy's locks keep the target alive while the move frees the old ones.
  return *this = std::move(copy);
}

ParamEntryHandle &ParamEntryHandle::operator=(ParamEntryHandle &&src) noexcept
{
  if (this != &src)
  {
    Free();
    _owner = src._owner;
    _entry = src._entry;
    _holder = src._holder;
    src._owner = nullptr;
    src._entry = nullptr;
    src._holder = nullptr;
  }
  return *this;
}

// The entry goes first, then the class holding it, then the owner: releasing
// a class may free it, and with it the entries that nothing else holds.
void ParamEntryHandle::Free()
{
  // The fields are cleared before any unlocking, so the handle is already empty whatever the
  // unlocking destroys.
  ParamClass *owner = _owner, *holder = _holder;
  ParamEntry *entry = _entry;
  _owner = nullptr;
  _entry = nullptr;
  _holder = nullptr;
  if (entry && entry != owner)
  {
    // Takes the same branch as Acquire. An entry marked _removed that two handles hold survives
    // the first release, which leaves _handles at 1, and is deleted by the second.
    if (ParamClass *cls = entry->GetLoadedClassInterface()) cls->Unlock();
    else if (--entry->_handles == 0 && entry->_removed) delete entry;
  }
  if (holder) holder->Unlock();
  if (owner) owner->Unlock();
}

ParamClassPtr::ParamClassPtr(ParamClass *cls) : _cls(cls)
{
  if (_cls) _cls->Lock();
}

ParamClassPtr &ParamClassPtr::operator=(ParamClass *cls)
{
  // Locked before the old class is unlocked: assigning the class already held takes a lone lock
  // from 1 to 2 and back, where the other order would reach 0 and could free it.
  if (cls) cls->Lock();
  ParamClass *old = _cls;
  _cls = cls;
  if (old) old->Unlock();
  return *this;
}

ParamClassPtr &ParamClassPtr::operator=(ParamClassPtr &&src) noexcept
{
  if (this != &src)
  {
    Free();
    _cls = src._cls;
    src._cls = nullptr;
  }
  return *this;
}

void ParamClassPtr::Free()
{
  ParamClass *old = _cls;
  _cls = nullptr;
  if (old) old->Unlock();
}

// --- context path

RString ParamEntry::GetContext(const ParamEntry *entry, const char *member)
{
  // Builds the path from the inside out: member "speed" of class Car in class Cfg gives
  // "Car.speed", then "Cfg/Car.speed". Without a member each name is followed by a slash, as in
  // "Cfg/Car/". A null entry leaves the member alone.
  const size_t maxLength = 511;
  std::string t;
  bool isMember = false;
  if (member)
  {
    t.assign(member, strnlen(member, maxLength));
    isMember = true;
  }
  while (entry)
  {
    std::string step = entry->GetName().Data();
    step += isMember ? "." : "/";
    isMember = false;
    step += t;
    // The cut falls at the end, so the outer names stay: a step of 520 characters loses its last
    // 9.
    if (step.size() > maxLength) step.resize(maxLength);
    t.swap(step);
    // The climb needs a loaded class to ask for its parent; for another entry the path holds no
    // enclosing names.
    const ParamClass *cls = entry->GetLoadedClassInterface();
    if (!cls) break;
    entry = cls->GetParentClass();
  }
  return RString(t.c_str());
}

// --- defaults of entries that an operation does not apply to

ParamEntry::ParamEntry(const RStringB &name)
{
  if (!name.IsEmpty()) _name = name;
}

ParamClass *ParamEntry::GetLoadedClassInterface()
{
  // The cast to const picks the overload that ParamClass overrides; without it this method would
  // call itself without end.
  return const_cast<ParamClass *>(static_cast<const ParamEntry *>(this)->GetLoadedClassInterface());
}

void ParamEntry::ReportNotValue() const
{
  ReportErrorCode(LSBadStructure, "'%s' is not a value", GetContext().Data());
}

void ParamEntry::ReportNotClass(const char *name) const
{
  ReportErrorCode(LSBadStructure, "'%s' is not a class ('%s' accessed)", GetContext().Data(), name ? name : "");
}

void ParamEntry::ReportNotArray() const
{
  ReportErrorCode(LSBadStructure, "'%s' is not an array.", GetContext().Data());
}

// The refusals from here to CheckVisible go through ParamFailure, not as a structure error in the
// config. If it returns, the caller gets null, an empty string or, from CheckVisible, true.
void ParamEntry::CopySource(const ParamEntry &) { ParamFailure(2252, "Cannot set entry owner"); }
void ParamEntry::SetSource(IParamClassSource *, bool) { ParamFailure(2241, "Cannot set entry owner"); }
void ParamEntry::DisableStreaming(bool) { ParamFailure(2246, "Cannot set entry streaming"); }

IParamClassSource *ParamEntry::GetSource() const
{
  ParamFailure(2212, "Not supported");
  return nullptr;
}

RString ParamEntry::GetSourceId() const
{
  ParamFailure(2230, "Not supported");
  return RString();
}

RString ParamEntry::GetOwnerName() const
{
  ParamFailure(2235, "Not supported");
  return RString();
}

bool ParamEntry::CheckVisible(const IParamVisibleTest &) const
{
  ParamFailure(2257, "ParamEntry does not know if it is visible");
  return true;
}

ParamEntry *ParamEntry::CloneValue() const
{
  ReportNotValue();
  return nullptr;
}

RStringB ParamEntry::GetValue() const
{
  ReportNotValue();
  return RStringB();
}

float ParamEntry::GetFloat() const
{
  ReportNotValue();
  return 0.0f;
}

int ParamEntry::ToInt() const
{
  ReportNotValue();
  return 0;
}

bool ParamEntry::GetBool() const
{
  ReportNotValue();
  return false;
}

RString ParamEntry::GetValueRaw() const
{
  ReportNotValue();
  return RString();
}

RString ParamEntry::GetValueString() const { return GetValueRaw(); }

static void ReportSetNotArray(const ParamEntry &entry)
{
  ReportErrorCode(LSBadStructure, "SetValue: '%s' not an array", entry.GetContext().Data());
}
// An index asks for an array and its absence for a value, so the overload decides which message
// appears.
void ParamEntry::SetValue(int, int) { ReportSetNotArray(*this); }
void ParamEntry::SetValue(int, float) { ReportSetNotArray(*this); }
void ParamEntry::SetValue(int, const RStringB &) { ReportSetNotArray(*this); }
void ParamEntry::SetValue(int) { ReportNotValue(); }
void ParamEntry::SetValue(float) { ReportNotValue(); }
void ParamEntry::SetValue(const RStringB &) { ReportNotValue(); }

void ParamEntry::Add(const RStringB &name, int) { ReportNotClass(name); }
void ParamEntry::Add(const RStringB &name, float) { ReportNotClass(name); }
void ParamEntry::Add(const RStringB &name, const RStringB &) { ReportNotClass(name); }

ParamClassPtr ParamEntry::AddClass(const RStringB &name, bool, bool)
{
  ReportNotClass(name);
  return ParamClassPtr();
}

ParamEntryHandle ParamEntry::AddArray(const RStringB &name)
{
  ReportNotClass(name);
  return ParamEntryHandle();
}

void ParamEntry::Clear() { ReportNotArray(); }
void ParamEntry::Delete(const RStringB &name) { ReportNotClass(name); }
void ParamEntry::AddValue(const RStringB &) { ReportNotArray(); }
void ParamEntry::AddValue(int) { ReportNotArray(); }
void ParamEntry::AddValue(float) { ReportNotArray(); }

IParamArrayValue *ParamEntry::AddArrayValue()
{
  ReportNotArray();
  return nullptr;
}

int ParamEntry::GetEntryCount() const
{
  ReportErrorCode(LSBadStructure, "'%s' is not a class.", GetContext().Data());
  return 0;
}

// Access by index or by GetEntryByName answers the error entry, which can be used further, while
// the find methods answer an empty handle that must be tested.
ParamEntryHandle ParamEntry::GetEntry(int)
{
  ReportErrorCode(LSBadStructure, "'%s' is not a class.", GetContext().Data());
  return ErrorHandle();
}

void ParamEntry::OptimizeFind() { ReportErrorCode(LSBadStructure, "'%s' is not a class.", GetContext().Data()); }

IParamArrayValue &ParamEntry::operator[](int) const
{
  ReportErrorCode(LSBadStructure, "[]: '%s' not an array", GetContext().Data());
  return SharedEmptyItem();
}

int ParamEntry::GetSize() const
{
  ReportErrorCode(LSBadStructure, "Size: '%s' not an array", GetContext().Data());
  return 0;
}

void ParamEntry::DeleteValue(int)
{
  ReportErrorCode(LSBadStructure, "DeleteValue: '%s' not an array", GetContext().Data());
}

ParamEntryHandle ParamEntry::FindEntryNoInheritance(const char *name, const IParamVisibleTest &)
{
  ReportNotClass(name);
  return ParamEntryHandle();
}

ParamEntryHandle ParamEntry::FindEntry(const char *name, const IParamVisibleTest &)
{
  ReportNotClass(name);
  return ParamEntryHandle();
}

bool ParamEntry::CheckEntryVisible(const char *name, const IParamVisibleTest &)
{
  ReportNotClass(name);
  return false;
}

ParamEntryHandle ParamEntry::FindEntryPath(const char *)
{
  ReportNotClass("");
  return ParamEntryHandle();
}

ParamEntryHandle ParamEntry::GetEntryByName(const char *name)
{
  ReportNotClass(name);
  return ErrorHandle();
}

// Answers true after the report, so a caller that repeats a request until it succeeds does not
// wait forever on a non-class.
bool ParamEntry::RequestEntry(const char *name, bool)
{
  ReportNotClass(name);
  return true;
}

ParamEntryHandle ParamEntry::GetParent()
{
  ReportNotClass("");
  return ParamEntryHandle();
}

ParamEntryHandle ParamEntry::GetBase()
{
  ReportNotClass("");
  return ParamEntryHandle();
}

// Writes nothing and, unlike the refusals above, reports nothing, so an entry kind with a text
// form must override it.
void ParamEntry::Save(QOStream &, int, const char *) const {}

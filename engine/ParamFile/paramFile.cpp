/*
 * Empties a config file and keeps the circular list of its unloadable classes. FreeOneItem takes
 * the first of them and has its parent unload it by position. The counter kept beside the list
 * gives the estimate of freed memory.
 */
#include "engine/ParamFile/paramFile.h"
#include "essentials/Strings/pathNames.h"

ParamFile::ParamFile() { _unloadList.InitHead(); }

ParamFile::~ParamFile()
{
  Clear();
  while (_unloadList.next != &_unloadList) _unloadList.next->Unlink();
  _unloadCount = 0;
  _unloadList.Unlink();
}

void ParamFile::AddToUnloadList(ParamClass *cls)
{
  _unloadList.InsertBefore(&cls->_unloadLink);
  ++_unloadCount;
}

void ParamFile::RemoveFromUnloadList(ParamClass *cls)
{
  cls->_unloadLink.Unlink();
  --_unloadCount;
}

ParamClass *ParamFile::FirstUnloadable() const
{
  if (_unloadList.next == &_unloadList) return nullptr;
  return static_cast<ParamClassUnloadLink *>(_unloadList.next)->owner;
}

void ParamFile::Clear()
{
  // Class links hold locks on their targets, so they are released before the entries are deleted.
  UnlinkTree();
  DeleteAllEntries();
  _index.reset();
  _name = RStringB();
  _evaluator.reset();
  LeaveUnloadList();
  _source.Free();
}

RString ParamFile::EvaluateText(const char *text) const
{
  return _evaluator ? _evaluator->EvaluateText(text) : RString();
}

RString ParamFile::GetDebugName() const { return RString(GetFileName(_name.Data())); }

int ParamFile::FreeOneItem()
{
  ParamClass *cls = FirstUnloadable();
  if (!cls) return 0;
  ParamClass *parent = cls->GetParentClass();
  int position = -1;
  if (parent)
    for (int i = 0; i < parent->EntryCountRaw(); ++i)
      if (parent->EntryAt(i) == cls) position = i;
  if (position < 0)
  {
    ParamFailure(4677, "Class not found");
    cls->UnloadUnlocked();
    return 1;
  }
  int before = _unloadCount;
  parent->UnloadEntry(position);
  // One unload can take several classes off the list, each counted as 200 bytes: three give 600.
  // The answer is at least 1, since 0 means nothing was listed.
  int freed = 200 * (before - _unloadCount);
  return freed != 0 ? freed : 1;
}

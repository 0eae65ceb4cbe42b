/*
 * Puts the config tree behind the generic ClassEntry, ClassArrayItem and ClassDb interfaces.
 * ParamClassDb wraps one ParamFile and hands out an adapter for its root; from there GetEntry,
 * FindEntry, AddArray and AddClass answer a newly allocated adapter, or null when there is nothing
 * to wrap. An adapter forwards to its ParamEntry while keeping the owner class locked. Loading and
 * saving pick the binarized or the text form by a flag.
 */
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramArray.h"
#include "engine/QStream/qstream.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/numberScan.h"

static ParamClassDbFunctions DefaultClassDbFunctions;
ClassDbFunctions *ClassDbFunctionsHook = &DefaultClassDbFunctions;

ParamClassEntry::ParamClassEntry(const ParamEntryHandle &handle)
  : _owner(handle.GetOwner()), _entry(handle.GetEntry())
{
}

// The new adapter locks the owner before the handle lets it go.
ClassEntry *ParamClassEntry::Wrap(const ParamEntryHandle &handle) const
{
  return handle ? new ParamClassEntry(handle) : nullptr;
}

ClassEntry *ParamClassEntry::GetEntry(int index) { return Wrap(_entry->GetEntry(index)); }

ClassEntry *ParamClassEntry::FindEntry(const char *name) { return Wrap(_entry->FindEntry(name)); }

void ParamClassEntry::PrepareManyFinds()
{
  ParamClass *cls = _entry->GetLoadedClassInterface();
  if (!cls || _findIndex) return;
  // The guard remembers whether the class already had an index and drops a new one when this
  // adapter is destroyed. A class of 32 entries is still scanned, one of 33 is indexed.
  _findIndex = std::make_unique<ParamReadIndex>(*cls);
  _findIndex->IndexIfLarge();
}

// Int and float values, and texts that read as numbers without the
// evaluator; expressions, other texts, arrays and classes are not numbers.
bool ParamClassEntry::IsNumber() const
{
  if (_entry->IsIntValue() || _entry->IsFloatValue()) return true;
  return _entry->IsTextValue() && !_entry->IsExpression() && IsConfigNumber(_entry->GetValueRaw());
}

bool ParamClassEntry::IsWord(const char *word) const
{
  return _entry->IsTextValue() && !_entry->IsExpression() && AsciiCompareNoCase(_entry->GetValueRaw(), word) == 0;
}

ClassArrayItem *ParamClassEntry::GetArrayItem(int index) { return new ParamClassArrayItem(&(*_entry)[index]); }

ClassEntry *ParamClassEntry::AddArray(const RStringB &name) { return Wrap(_entry->AddArray(name)); }

ClassEntry *ParamClassEntry::AddClass(const RStringB &name, bool guaranteedUnique)
{
  ParamClassPtr cls = _entry->AddClass(name, guaranteedUnique);
  // A class that held 32 entries at PrepareManyFinds gets its index here once this call appends
  // the 33rd.
  if (_findIndex) _findIndex->IndexIfLarge();
  if (!cls) return nullptr;
  // Owner and entry are the same class, so the new adapter locks the added class itself and not
  // its parent.
  return new ParamClassEntry(ParamEntryHandle(cls, cls));
}

float ParamClassArrayItem::GetFloat() const { return _item->GetFloat(); }
int ParamClassArrayItem::GetInt() const { return _item->GetInt(); }
RStringB ParamClassArrayItem::GetValue() const { return _item->GetValue(); }
bool ParamClassArrayItem::GetBool() const { return _item->GetInt() != 0; }

ClassEntry *ParamClassDb::GetRootEntry() { return new ParamClassEntry(ParamEntryHandle(&_file, &_file)); }

bool ParamClassDb::Parse(QIStream &in, bool binarized, bool, void *a, void *b)
{
  if (binarized) return _file.ParseBin(in);
  _file.Parse(in, nullptr, a, b);
  return !in.fail();
}

bool ParamClassDb::Parse(const char *fileName, bool binarized, bool, void *a, void *b)
{
  if (binarized) return _file.ParseBin(fileName);
  return _file.Parse(fileName, nullptr, a, b) == LSNoError;
}

bool ParamClassDb::Save(QOStream &out, bool binarized, bool)
{
  if (binarized) return _file.SaveBin(out);
  _file.Save(out, 0, "\r\n");
  return true;
}

bool ParamClassDb::Save(const char *fileName, bool binarized, bool)
{
  if (binarized) return _file.SaveBin(fileName);
  return _file.Save(fileName) == LSNoError;
}

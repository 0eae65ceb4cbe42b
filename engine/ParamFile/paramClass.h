#pragma once
#include <memory>
#include "essentials/Containers/array.h"
#include "essentials/Containers/linkBidir.h"
#include "essentials/Containers/refCount.h"
#include "engine/ParamFile/paramClassSource.h"
#include "engine/ParamFile/paramEntryIndex.h"
#include "essentials/lsError.h"

class QIStream;

struct ParamBinNestedBody; // binarized form

// What identifies a class for finding it again.
struct ParamClassLinkInfo
{
  ParamClassPtr parent;
  RStringB name;
  Ref<IParamClassSource> source;
};

// Lock interface of every class: locked classes are never unloaded.
class ISoftLinkParamClassTraits
{
public:
  virtual ~ISoftLinkParamClassTraits() = default;
  virtual ParamClassLinkInfo GetLinkInfo() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void LockAll() = 0;
  virtual void UnlockAll() = 0;
};

// Link of a class in its file's list of unlocked, unloadable classes.
struct ParamClassUnloadLink : TLinkBidir<>
{
  ParamClass *owner = nullptr;
};

// A class: an ordered list of owned entries, an optional base class whose
// entries it inherits and the enclosing class. _base and _parent each hold one
// lock on their target.
class ParamClass : public ParamEntry, public ISoftLinkParamClassTraits, public CountInstances<ParamClass>
{
  friend class ParamFile;
  friend class ParamTextParser;
  friend class ParamReadIndex;

protected:
  ParamClassUnloadLink _unloadLink;
  std::unique_ptr<ParamEntryIndex> _index;
  AutoArray<ParamEntry *> _entries;
  ParamClassPtr _base;
  ParamClassPtr _parent;
  int _access = PADefault;
  int _lockCount = 0;
  Ref<IParamClassSource> _source;
  int _sourceOffset = -1;
  int _sourceSize = 0;
  // How many classes have this one as their base: with none, no base chain
  // can lead back here, so linking a base needs no walk to refuse loops.
  int _derivedCount = 0;
  // Removed from its parent while still locked: freed with its last lock.
  bool _detached = false;

  ParamEntryHandle LookupHere(const char *name, const IParamVisibleTest &test);
  // Points _base at base (or nowhere) and keeps the derived counts.
  void LinkBase(ParamClass *base);
  // The name index that OptimizeFind builds, for any class.
  void BuildIndex();
  void JoinUnloadList();
  void LeaveUnloadList();
  // Destroys an entry taken out of the tree; a class that something still
  // locks is unlinked and kept until its last lock goes.
  static void DisposeEntry(ParamEntry *entry);
  void DeleteAllEntries();
  void FreeDetachedIfUnheld();

public:
  explicit ParamClass(const RStringB &name = RStringB());
  ~ParamClass() override;

  // Structure.
  int FindIndex(const char *name) const;
  // Appends an owned entry. A name that exists is reported and the new entry
  // is destroyed; the answer is the inserted entry or null.
  ParamEntry *AddEntry(ParamEntry *entry, bool guaranteedUnique);
  ParamEntry *EntryAt(int index) const { return _entries[index]; }
  int EntryCountRaw() const { return _entries.Size(); }
  ParamClass *GetParentClass() const { return _parent; }
  ParamClass *GetBaseClass() const { return _base; }
  // Refuses (with a message) links that would make a chain loop.
  bool SetParent(ParamClass *parent);
  bool SetBase(ParamClass *base);
  void CheckModify(const char *name) const;
  bool CanUnload() const;
  int GetLockCount() const { return _lockCount; }
  bool IsInUnloadList() const { return _unloadLink.IsLinked(); }
  bool HasIndex() const { return _index != nullptr; }
  int GetSourceOffset() const { return _sourceOffset; }
  int GetSourceSize() const { return _sourceSize; }
  void SetSourceRange(int offset, int size) { _sourceOffset = offset; _sourceSize = size; }

  // ParamEntry.
  void CopySource(const ParamEntry &other) override;
  void SetSource(IParamClassSource *source, bool recursive) override;
  bool IsClass() const override { return true; }
  ParamClass *GetClassInterface() override { return this; }
  const ParamClass *GetLoadedClassInterface() const override { return this; }
  using ParamEntry::GetLoadedClassInterface;
  void DisableStreaming(bool recursive) override;
  int GetObjectSize() const override { return sizeof(*this); }
  int GetMemoryUsed() const override;
  void SetAccessMode(int mode) override { _access = mode; }
  void SetAccessModeRecursive(int mode) override;
  int GetAccessMode() const override { return _access; }
  IParamClassSource *GetSource() const override { return _source; }
  RString GetSourceId() const override;
  RString GetOwnerName() const override;
  bool CheckVisible(const IParamVisibleTest &test) const override;
  void SetFile(ParamFile *file) override;
  void Add(const RStringB &name, int value) override;
  void Add(const RStringB &name, float value) override;
  void Add(const RStringB &name, const RStringB &value) override;
  using ParamEntry::Add;
  ParamClassPtr AddClass(const RStringB &name, bool guaranteedUnique = false, bool declaration = false) override;
  ParamEntryHandle AddArray(const RStringB &name) override;
  void Delete(const RStringB &name) override;
  int GetEntryCount() const override { return _entries.Size(); }
  ParamEntryHandle GetEntry(int index) override;
  void OptimizeFind() override;
  ParamEntryHandle FindEntryNoInheritance(const char *name, const IParamVisibleTest &test = AllVisible()) override;
  ParamEntryHandle FindEntry(const char *name, const IParamVisibleTest &test = AllVisible()) override;
  bool CheckEntryVisible(const char *name, const IParamVisibleTest &test = AllVisible()) override;
  ParamEntryHandle FindEntryPath(const char *path) override;
  ParamEntryHandle GetEntryByName(const char *name) override;
  bool RequestEntry(const char *name, bool withBases) override;
  ParamEntryHandle GetParent() override;
  ParamEntryHandle GetBase() override;
  void Compact() override { _entries.Compact(); }
  void ReserveEntries(int n) override;
  void CalculateCheckValue(CheckValueAccumulator &sum) override;
  bool HasCheckedContent() override;
  virtual ParamFile *GetFileInterface() { return nullptr; }

  // Lookup through the base chain and, with searchParents, the enclosing
  // classes and their base chains, out to the root.
  ParamEntryHandle Lookup(const char *name, bool searchParents, bool searchBases,
                          const IParamVisibleTest &test = AllVisible());

  // Config text: parses entries into this class until its closing '}' (for
  // the file itself, until the end of input); the writer's form of a class.
  LSError ParseBody(QIStream &in, ParamFile *file);
  void InheritAccess();
  void Save(QOStream &out, int indent, const char *eol) const override;

  // Loading and unloading.
  void LoadPlaceholder(int index);
  void UnloadEntry(int index);
  void UnloadUnlocked();
  bool IsFullyLoaded(bool recursive);
  bool RequestBase(IParamClassSource *source, const char *name);
  void SetBaseByName(const char *name);
  void UnlinkTree();
  int CountSelfLocks(const ParamClass *cls) const;
  void SetSourceAndRegister(IParamClassSource *source);

  // Locks.
  ParamClassLinkInfo GetLinkInfo() override;
  void Lock() override;
  void Unlock() override;
  void LockAll() override;
  void UnlockAll() override;

  // --- binarized form: the class body.
  void SerializeBin(::SerializeBin &f) override;

private:
  void ReadBodyBin(::SerializeBin &f);
  bool ReadNestedBodiesBin(::SerializeBin &f, const AutoArray<ParamBinNestedBody> &bodies);
  void WriteBodyBin(::SerializeBin &f);
};

// While a reader (text or binarized) fills a class, or a caller finds many
// names in a filled one, the class gets a name index once it holds more than
// a few entries, so that the reader's duplicate tests and base lookups, or
// the caller's finds, do not make a large class quadratic. The index answers
// as the scan does, since a class never holds two entries of one name. When
// this ends the class keeps only an index it had before.
class ParamReadIndex
{
  ParamClass &_cls;
  bool _had;

public:
  static constexpr int Threshold = 32;
  explicit ParamReadIndex(ParamClass &cls) : _cls(cls), _had(cls._index != nullptr) {}
  ~ParamReadIndex()
  {
    if (!_had) _cls._index.reset();
  }
  ParamReadIndex(const ParamReadIndex &) = delete;
  ParamReadIndex &operator=(const ParamReadIndex &) = delete;
  // After an entry was appended to the class, and before many finds in it.
  void IndexIfLarge()
  {
    if (!_cls._index && _cls._entries.Size() > Threshold) _cls.BuildIndex();
  }
};

// A class that has no definition: declarations and deletions answer lookups
// but have no entries, and their binarized form is the name only.
class ParamClassUndefined : public ParamClass
{
public:
  using ParamClass::ParamClass;
  bool IsDefined() const override { return false; }
  int GetEntryCount() const override;
  ParamEntryHandle GetEntry(int index) override;
  ParamEntryHandle GetEntryByName(const char *name) override;
  void SerializeBin(::SerializeBin &f) override;
};

// A forward declaration "class X;".
class ParamClassDecl : public ParamClassUndefined
{
public:
  using ParamClassUndefined::ParamClassUndefined;
  void Save(QOStream &out, int indent, const char *eol) const override;
};

// A deletion "delete X;": recorded, never acted upon.
class ParamClassDelete : public ParamClassUndefined
{
public:
  using ParamClassUndefined::ParamClassUndefined;
  bool IsDelete() const override { return true; }
  void Save(QOStream &out, int indent, const char *eol) const override;
};

// The shared entry that failed lookups answer. It is shared by every caller,
// so it refuses every change.
class ParamEntryError : public ParamClass
{
  void Refuse(const char *name) const;

public:
  ParamEntryError() = default;
  bool IsError() const override { return true; }
  void SetSource(IParamClassSource *, bool) override {}
  void SetAccessMode(int) override;
  void SetAccessModeRecursive(int) override;
  void SetFile(ParamFile *) override {}
  void Add(const RStringB &name, int value) override;
  void Add(const RStringB &name, float value) override;
  void Add(const RStringB &name, const RStringB &value) override;
  using ParamClass::Add;
  ParamClassPtr AddClass(const RStringB &name, bool guaranteedUnique = false, bool declaration = false) override;
  ParamEntryHandle AddArray(const RStringB &name) override;
  void OptimizeFind() override {}
};
ParamEntryError &GetParamEntryError();
ParamEntryHandle ErrorHandle();

// Stands in its parent's entries for a class whose data is not loaded.
class ParamClassPlaceholder : public ParamEntry
{
  friend class ParamClass;
  Ref<IParamClassSource> _source;
  int _sourceOffset = -1;
  int _sourceSize = 0;

public:
  ParamClassPlaceholder(const RStringB &name, IParamClassSource *source, int offset, int size)
    : ParamEntry(name), _source(source), _sourceOffset(offset), _sourceSize(size) {}
  IParamClassSource *PlaceholderSource() const { return _source; }
  int GetSourceOffset() const { return _sourceOffset; }
  int GetSourceSize() const { return _sourceSize; }
  void SetSource(IParamClassSource *source, bool) override { _source = source; }
  bool IsClass() const override { return true; }
  ParamClass *GetClassInterface() override;
  ParamClassPlaceholder *GetPlaceholder() override { return this; }
  const ParamClassPlaceholder *GetPlaceholder() const override { return this; }
  int GetObjectSize() const override { return sizeof(*this); }
  void SetFile(ParamFile *) override {}
  int GetEntryCount() const override;
  void CalculateCheckValue(CheckValueAccumulator &) override;
  // An unloaded class has no record of its own to write or read.
  void SerializeBin(::SerializeBin &f) override;
};

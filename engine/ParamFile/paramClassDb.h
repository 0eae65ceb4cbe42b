/*
 * Lets code written against ClassEntry and ClassDb work on a ParamFile tree. ParamClassDbFunctions
 * creates a ParamClassDb, which loads a file and gives its root as a ParamClassEntry; further
 * entries are reached from there, down to ParamClassArrayItem for the items of an array. Entry
 * adapters lock their owner class, while item adapters lock nothing.
 */
#pragma once
#include <memory>
#include "engine/ParamFile/classDb.h"
#include "engine/ParamFile/paramFile.h"

// A ClassEntry over the config tree. It holds its own lock on the owner class
// for its whole life, so the class cannot be unloaded while it exists.
class ParamClassEntry : public ClassEntry
{
  ParamClassPtr _owner;
  // A plain pointer: the adapter takes no lock or handle count on the entry itself, so the entry
  // must stay in its owner while the adapter is used.
  ParamEntry *_entry;
  // Declared after the owner's lock, so that it goes first.
  std::unique_ptr<ParamReadIndex> _findIndex;

  ClassEntry *Wrap(const ParamEntryHandle &handle) const;

public:
  // Needs a handle that is not empty, since the methods use _entry without a test; Wrap checks
  // this first.
  explicit ParamClassEntry(const ParamEntryHandle &handle);

  ParamClass *GetOwner() const { return _owner; }
  ParamEntry *GetParamEntry() const { return _entry; }

  int GetEntryCount() const override { return _entry->GetEntryCount(); }
  ClassEntry *GetEntry(int index) override;
  ClassEntry *FindEntry(const char *name) override;
  void PrepareManyFinds() override;
  float GetFloat() const override { return _entry->GetFloat(); }
  int GetInt() const override { return _entry->ToInt(); }
  RStringB GetValue() const override { return _entry->GetValue(); }
  bool GetBool() const override { return _entry->GetBool(); }
  bool IsNumber() const override;
  bool IsWord(const char *word) const override;
  RString GetContext(const char *member) const override { return _entry->GetContext(member); }
  void ReserveArrayElements(int count) override { _entry->ReserveArrayElements(count); }
  void AddValue(const RStringB &value) override { _entry->AddValue(value); }
  void AddValue(int value) override { _entry->AddValue(value); }
  void AddValue(float value) override { _entry->AddValue(value); }
  int GetSize() const override { return _entry->GetSize(); }
  ClassArrayItem *GetArrayItem(int index) override;
  ClassEntry *AddArray(const RStringB &name) override;
  ClassEntry *AddClass(const RStringB &name, bool guaranteedUnique) override;
  // The kind is not tested here: on an entry that is no class the ParamEntry defaults report it
  // and nothing is added.
  void Add(const RStringB &name, int value) override { _entry->Add(name, value); }
  void Add(const RStringB &name, float value) override { _entry->Add(name, value); }
  void Add(const RStringB &name, const RStringB &value) override { _entry->Add(name, value); }
  void Compact() override { _entry->Compact(); }
};

// An array item; a plain pointer that must not outlive its array.
class ParamClassArrayItem : public ClassArrayItem
{
  const IParamArrayValue *_item;

public:
  explicit ParamClassArrayItem(const IParamArrayValue *item) : _item(item) {}
  float GetFloat() const override;
  int GetInt() const override;
  RStringB GetValue() const override;
  bool GetBool() const override;
};

// A database that holds one config file.
class ParamClassDb : public ClassDb
{
  // Held by value, and adapters unlock their owner when destroyed, so they must be gone before the
  // database is.
  ParamFile _file;

public:
  ParamFile &GetFile() { return _file; }
  ClassEntry *GetRootEntry() override;
  // The unnamed flag has no effect here, and a and b are used for text only.
  bool Parse(QIStream &in, bool binarized, bool, void *a, void *b) override;
  bool Parse(const char *fileName, bool binarized, bool, void *a, void *b) override;
  bool Save(QOStream &out, bool binarized, bool) override;
  bool Save(const char *fileName, bool binarized, bool) override;
  void Clear() override { _file.Clear(); }
};

// Gives callers a database and the error codes to compare with; the structure code is the one
// ParamEntry reports for an entry of the wrong kind.
class ParamClassDbFunctions : public ClassDbFunctions
{
public:
  ClassDb *CreateClassDb() override { return new ParamClassDb; }
  int GetNotFoundError() const override { return LSNoEntry; }
  int GetStructureError() const override { return LSBadStructure; }
};

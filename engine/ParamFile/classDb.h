#pragma once
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rStringBank.h"

class QIStream;
class QOStream;

// A tree of classes as the serialization archive sees it. The base classes
// behave as an empty database: reads give 0, false and empty texts, finds
// give null, writes do nothing. Every returned entry or item is a new object
// that the caller deletes.

class ClassArrayItem
{
public:
  virtual ~ClassArrayItem() = default;
  virtual float GetFloat() const { return 0.0f; }
  virtual int GetInt() const { return 0; }
  virtual RStringB GetValue() const { return RStringB(); }
  virtual bool GetBool() const { return false; }
};

class ClassEntry
{
public:
  virtual ~ClassEntry() = default;
  virtual int GetEntryCount() const { return 0; }
  virtual ClassEntry *GetEntry(int) { return nullptr; }
  virtual ClassEntry *FindEntry(const char *) { return nullptr; }
  // Many finds, or classes added, by name in this class follow: the entry may
  // keep a name index of the class for as long as it lives. Every answer is
  // the same with it.
  virtual void PrepareManyFinds() {}
  virtual float GetFloat() const { return 0.0f; }
  virtual int GetInt() const { return 0; }
  virtual RStringB GetValue() const { return RStringB(); }
  virtual bool GetBool() const { return false; }
  // Whether the value reads as a number (GetInt and GetFloat then give it);
  // the base's values read as 0.
  virtual bool IsNumber() const { return true; }
  // Whether the value is a text that spells the word, letters in any case.
  virtual bool IsWord(const char *) const { return false; }
  virtual RString GetContext(const char *) const { return RString(); }
  virtual void ReserveArrayElements(int) {}
  virtual void AddValue(const RStringB &) {}
  virtual void AddValue(int) {}
  virtual void AddValue(float) {}
  virtual int GetSize() const { return 0; }
  virtual ClassArrayItem *GetArrayItem(int) { return new ClassArrayItem; }
  virtual ClassEntry *AddArray(const RStringB &) { return new ClassEntry; }
  virtual ClassEntry *AddClass(const RStringB &, bool) { return new ClassEntry; }
  virtual void Add(const RStringB &, int) {}
  virtual void Add(const RStringB &, float) {}
  virtual void Add(const RStringB &, const RStringB &) {}
  virtual void Compact() {}
};

// A whole database that can be parsed and saved. The flag after binarized
// has no effect; the evaluator arguments go to the evaluator hook.
class ClassDb : public RefCount
{
public:
  virtual ClassEntry *GetRootEntry() { return new ClassEntry; }
  virtual bool Parse(QIStream &, bool, bool, void *, void *) { return true; }
  virtual bool Parse(const char *, bool, bool, void *, void *) { return true; }
  virtual bool Save(QOStream &, bool, bool) { return true; }
  virtual bool Save(const char *, bool, bool) { return true; }
  virtual void Clear() {}
};

// Creates databases and names the archive's two error codes.
class ClassDbFunctions
{
public:
  virtual ~ClassDbFunctions() = default;
  virtual ClassDb *CreateClassDb() { return new ClassDb; }
  virtual int GetNotFoundError() const { return 0; }
  virtual int GetStructureError() const { return 0; }
};

// Points at the config-tree implementation from load time on.
extern ClassDbFunctions *ClassDbFunctionsHook;

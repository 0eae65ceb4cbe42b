#pragma once
#include "essentials/Strings/rStringBank.h"

class ParamEntry;
class ParamClass;
class ParamFile;
class ParamClassPlaceholder;
class IParamArrayValue;
class IParamClassSource;
class QOStream;
class SerializeBin;

// Access modes of a class or an array.
enum ParamAccessMode
{
  PADefault = -1,        // not set; treated as writable
  PAWritable = 0,        // everything allowed
  PAAddOnly = 1,         // new names only; arrays refuse appends
  PAReadOnly = 2,        // nothing may be added
  PAReadOnlyChecked = 3, // read-only, and the content feeds the check value
};

// Decides which entries a lookup may see.
class IParamVisibleTest
{
public:
  virtual ~IParamVisibleTest() = default;
  virtual bool IsVisible(const ParamClass *owner, const ParamEntry *entry) const = 0;
  virtual bool IsVisible(const ParamClass *cls) const = 0;
};

// The test every lookup uses unless the caller gives another: all visible.
class ParamEntryAllVisible : public IParamVisibleTest
{
public:
  bool IsVisible(const ParamClass *, const ParamEntry *) const override { return true; }
  bool IsVisible(const ParamClass *) const override { return true; }
};
const IParamVisibleTest &AllVisible();

// Collects the bytes of checked content (digest left to the accumulator).
class CheckValueAccumulator
{
public:
  virtual ~CheckValueAccumulator() = default;
  virtual void Add(const void *data, int size) = 0;
};

// What a lookup returns: the owning class, locked while the handle lives, and
// the entry found. For a found class both are the class itself. A handle keeps
// everything it points at alive: the class that holds a value found through a
// base class is locked too, a class entry of another owner is locked, and a
// value removed from its class lives on until its last handle goes.
class ParamEntryHandle
{
  ParamClass *_owner = nullptr;
  ParamEntry *_entry = nullptr;
  ParamClass *_holder = nullptr; // the class holding the entry, when not the owner

  void Acquire();

public:
  ParamEntryHandle() = default;
  ParamEntryHandle(ParamClass *owner, ParamEntry *entry, ParamClass *holder = nullptr);
  ParamEntryHandle(const ParamEntryHandle &src);
  ParamEntryHandle(ParamEntryHandle &&src) noexcept;
  ParamEntryHandle &operator=(const ParamEntryHandle &src);
  ParamEntryHandle &operator=(ParamEntryHandle &&src) noexcept;
  ~ParamEntryHandle() { Free(); }

  void Free();
  ParamClass *GetOwner() const { return _owner; }
  ParamEntry *GetEntry() const { return _entry; }
  bool IsNull() const { return _entry == nullptr; }
  explicit operator bool() const { return _entry != nullptr; }
  ParamEntry *operator->() const { return _entry; }
  ParamEntry &operator*() const { return *_entry; }
};

// A class pointer that holds one lock on its target (class links, AddClass).
// Setting it locks the new target before the old one is unlocked.
class ParamClassPtr
{
  ParamClass *_cls = nullptr;

public:
  ParamClassPtr() = default;
  ParamClassPtr(ParamClass *cls);
  ParamClassPtr(const ParamClassPtr &src) : ParamClassPtr(src._cls) {}
  ParamClassPtr(ParamClassPtr &&src) noexcept : _cls(src._cls) { src._cls = nullptr; }
  ParamClassPtr &operator=(ParamClass *cls);
  ParamClassPtr &operator=(const ParamClassPtr &src) { return *this = src._cls; }
  ParamClassPtr &operator=(ParamClassPtr &&src) noexcept;
  ~ParamClassPtr() { Free(); }
  void Free();
  ParamClass *Get() const { return _cls; }
  ParamClass *operator->() const { return _cls; }
  operator ParamClass *() const { return _cls; }
};

// Root of every config entry. Every operation is reachable on any entry; one
// that does not apply to the entry's kind reports an error naming the entry's
// context path and answers a neutral result.
class ParamEntry
{
  friend class ParamEntryHandle;
  friend class ParamClass;
  // Handles pointing at this entry that do not lock it as a class; an entry
  // taken out of the tree while some remain is freed by the last of them.
  int _handles = 0;
  bool _removed = false;

protected:
  RStringB _name;

  // Messages of the defaults.
  void ReportNotValue() const;
  void ReportNotClass(const char *name) const;
  void ReportNotArray() const;

public:
  explicit ParamEntry(const RStringB &name);
  ParamEntry(const ParamEntry &) = delete;
  ParamEntry &operator=(const ParamEntry &) = delete;
  virtual ~ParamEntry() = default;

  const RStringB &GetName() const { return _name; }
  void SetName(const RStringB &name) { _name = name; }

  // The path that every message names an entry by: file/class/class.member
  // (member given) or file/class/ (none); at most 511 characters.
  static RString GetContext(const ParamEntry *entry, const char *member);
  RString GetContext(const char *member = nullptr) const { return GetContext(this, member); }

  virtual void CopySource(const ParamEntry &other);
  virtual void SetSource(IParamClassSource *source, bool recursive);
  virtual bool IsClass() const { return false; }
  virtual bool IsDefined() const { return true; }
  virtual bool IsDelete() const { return false; }
  virtual ParamClass *GetClassInterface() { return nullptr; }
  virtual const ParamClass *GetLoadedClassInterface() const { return nullptr; }
  ParamClass *GetLoadedClassInterface();
  virtual ParamClassPlaceholder *GetPlaceholder() { return nullptr; }
  virtual const ParamClassPlaceholder *GetPlaceholder() const { return nullptr; }
  virtual void DisableStreaming(bool recursive);
  virtual bool IsArray() const { return false; }
  virtual bool IsTextValue() const { return false; }
  virtual bool IsFloatValue() const { return false; }
  virtual bool IsIntValue() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual bool IsError() const { return false; }
  virtual int GetObjectSize() const = 0;
  virtual int GetMemoryUsed() const { return 0; }
  virtual void SetAccessMode(int) {}
  virtual void SetAccessModeRecursive(int) {}
  virtual int GetAccessMode() const { return PADefault; }
  virtual IParamClassSource *GetSource() const;
  virtual RString GetSourceId() const;
  virtual RString GetOwnerName() const;
  virtual bool CheckVisible(const IParamVisibleTest &test) const;

  // Values.
  virtual ParamEntry *CloneValue() const;
  virtual RStringB GetValue() const;
  virtual float GetFloat() const;
  virtual int ToInt() const;
  virtual bool GetBool() const;
  int GetInt() const { return ToInt(); }
  virtual RString GetValueRaw() const;
  virtual RString GetValueString() const;
  virtual void SetValue(int index, int value);
  virtual void SetValue(int index, float value);
  virtual void SetValue(int index, const RStringB &value);
  virtual void SetValue(int value);
  virtual void SetValue(float value);
  virtual void SetValue(const RStringB &value);
  void SetValue(const char *value) { SetValue(RStringB(value)); }
  virtual void SetFile(ParamFile *file) = 0;

  // Class members.
  virtual void Add(const RStringB &name, int value);
  virtual void Add(const RStringB &name, float value);
  virtual void Add(const RStringB &name, const RStringB &value);
  void Add(const RStringB &name, const char *value) { Add(name, RStringB(value)); }
  virtual ParamClassPtr AddClass(const RStringB &name, bool guaranteedUnique = false, bool declaration = false);
  virtual ParamEntryHandle AddArray(const RStringB &name);
  virtual void Clear();
  virtual void Delete(const RStringB &name);

  // Arrays.
  virtual void AddValue(const RStringB &value);
  virtual void AddValue(int value);
  virtual void AddValue(float value);
  void AddValue(const char *value) { AddValue(RStringB(value)); }
  virtual IParamArrayValue *AddArrayValue();

  virtual int GetEntryCount() const;
  virtual ParamEntryHandle GetEntry(int index);
  virtual void OptimizeFind();
  virtual IParamArrayValue &operator[](int index) const;
  virtual int GetSize() const;
  virtual void DeleteValue(int index);

  // Lookups (class lookup and inheritance).
  virtual ParamEntryHandle FindEntryNoInheritance(const char *name, const IParamVisibleTest &test = AllVisible());
  virtual ParamEntryHandle FindEntry(const char *name, const IParamVisibleTest &test = AllVisible());
  virtual bool CheckEntryVisible(const char *name, const IParamVisibleTest &test = AllVisible());
  virtual ParamEntryHandle FindEntryPath(const char *path);
  virtual ParamEntryHandle GetEntryByName(const char *name);
  virtual bool RequestEntry(const char *name, bool withBases);
  virtual ParamEntryHandle GetParent();
  virtual ParamEntryHandle GetBase();

  // The text writer fills this in for every kind; the default writes nothing.
  virtual void Save(QOStream &out, int indent, const char *eol) const;

  virtual void Compact() {}
  virtual void ReserveEntries(int) {}
  virtual void ReserveArrayElements(int) {}
  // Classes load their placeholders first, so these two are not const.
  virtual void CalculateCheckValue(CheckValueAccumulator &sum) = 0;
  virtual bool HasCheckedContent() { return false; }

  // --- binarized form
  // Writes the entry's record, or reads it after its type byte (a value's
  // subtype byte is read by whoever created the entry).
  virtual void SerializeBin(::SerializeBin &f);
};

// Failure line of this subsystem: "ParamFile/paramFile(line) : text".
void ParamFailure(int line, const char *text);
void ParamAssertFailure(int line, const char *condition);

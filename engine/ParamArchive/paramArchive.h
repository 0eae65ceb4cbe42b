#pragma once
#include <cstdio>
#include <type_traits>
#include "engine/ParamArchive/serializeClass.h"
#include "engine/ParamFile/classDb.h"
#include "essentials/Containers/array.h"
#include "essentials/Containers/enumNames.h"
#include "essentials/Containers/refCount.h"

class ParamArchive;

// The users' convention for one member call: on failure, log the call as it
// is written and return its code. Write the call without spaces after its
// commas where the logged text has none.
#define ARCHIVE_CALL(call)                          \
  do                                                \
  {                                                 \
    if (int archiveErr_ = (call))                   \
    {                                               \
      ParamArchive::ReportStatementError(#call);    \
      return archiveErr_;                           \
    }                                               \
  } while (0)

// How a Ref<T> member builds its object when it is loaded: the type's static
// CreateObject reads the keys that tell which object to build and answers a
// new object or null. Specialise this for types that are built elsewhere.
template <class T>
struct ArchiveCreation
{
  static T *Create(ParamArchive &ar) { return T::CreateObject(ar); }
};

// Loads and saves objects through a tree of classes. Every member call takes
// the key, the member and the minimum archive version; a call whose minimum
// is above the archive's version is skipped. Loading runs in passes: pass 1
// reads values and builds objects, pass 2 walks the existing objects again.
// Results are 0 or the not-found / structure codes of ClassDbFunctionsHook.
//
// Users log a failing call with ReportStatementError and return its code at
// once, reading no further member.
class ParamArchive
{
protected:
  ClassEntry *_entry = nullptr; // owned
  int _version = -1;
  int _pass = 0;
  void *_params = nullptr;
  bool _saving = false;

public:
  ParamArchive() = default;
  ParamArchive(const ParamArchive &) = delete;
  ParamArchive &operator=(const ParamArchive &) = delete;
  virtual ~ParamArchive();

  bool IsSaving() const { return _saving; }
  // Pass 2 walks objects that a pass-1 load built.
  void SetPass(int pass) { _pass = pass; }
  int GetArVersion() const { return _version; }
  int GetPass() const { return _pass; }
  void *GetParams() const { return _params; }
  ClassEntry *GetEntry() const { return _entry; }

  static int NotFoundCode() { return ClassDbFunctionsHook->GetNotFoundError(); }
  static int StructureCode() { return ClassDbFunctionsHook->GetStructureError(); }

  // Plain values.
  int Serialize(const RStringB &name, bool &value, int minVersion);
  int Serialize(const RStringB &name, int &value, int minVersion);
  int Serialize(const RStringB &name, float &value, int minVersion);
  int Serialize(const RStringB &name, RString &value, int minVersion);
  // Values with a default: not written when equal to it, set to it when missing.
  int Serialize(const RStringB &name, int &value, int minVersion, int defValue);
  int Serialize(const RStringB &name, bool &value, int minVersion, bool defValue);
  int Serialize(const RStringB &name, RString &value, int minVersion, const char *defValue);

  // Enums, stored by the name of their table row.
  int SerializeEnum(const RStringB &name, int &value, int minVersion, const EnumName *names);
  int SerializeEnum(const RStringB &name, int &value, int minVersion, const EnumName *names, int defValue);
  template <class E>
    requires std::is_enum_v<E>
  int SerializeEnum(const RStringB &name, E &value, int minVersion)
  {
    int v = static_cast<int>(value);
    int err = SerializeEnum(name, v, minVersion, GetEnumNames(value));
    value = static_cast<E>(v);
    return err;
  }
  template <class E>
    requires std::is_enum_v<E>
  int SerializeEnum(const RStringB &name, E &value, int minVersion, E defValue)
  {
    int v = static_cast<int>(value);
    int err = SerializeEnum(name, v, minVersion, GetEnumNames(defValue), static_cast<int>(defValue));
    value = static_cast<E>(v);
    return err;
  }

  // A nested object in a class named by the key.
  int Serialize(const RStringB &name, SerializeClass &value, int minVersion);

  // One item of an array of objects: by its class name, or by an entry that
  // the call takes over.
  int SerializeArrayItem(const RStringB &itemName, SerializeClass &item, int minVersion);
  int SerializeArrayItem(ClassEntry *entry, SerializeClass &item, int minVersion);

  // An array of objects: a class holding "items" and "Item0", "Item1", ...
  template <class T>
  int Serialize(const RStringB &name, AutoArray<T> &value, int minVersion);

  // An array of values, stored as a config array.
  int SerializeArray(const RStringB &name, AutoArray<RStringB> &value, int minVersion);

  // A counted reference in a class named by the key; loading in pass 1 builds
  // the object through ArchiveCreation<T>.
  template <class T>
  int Serialize(const RStringB &name, Ref<T> &value, int minVersion);
  // An array of counted references, stored like an array of objects.
  template <class T>
  int Serialize(const RStringB &name, AutoArray<Ref<T>> &value, int minVersion);

  // Sub-archives share version, direction, pass and parameters.
  bool OpenSubArchive(const RStringB &name, ParamArchive &sub, bool guaranteedUnique = false);
  void OpenSubArchive(ClassEntry *entry, ParamArchive &sub);
  void CloseSubArchive(ParamArchive &sub);

  int GetEntryCount() const;

  // Sets the shared error context to this archive's class path and the key.
  void OnError(int code, const RString &key);
  static void ClearErrorContext();
  static RString GetErrorContext();
  // Logs "Error in statement: %s".
  static void ReportStatementError(const char *statement);

private:
  void CopySettingsTo(ParamArchive &sub) const;
  // Pass-1 lookup of a plain value; null (error context set) when missing.
  ClassEntry *FindValue(const RStringB &name);
  // One plain value: save(entry) writes it, load(found) reads it and says
  // whether the entry held a value of the member's kind.
  template <class Save, class Load>
  int SerializeValue(const RStringB &name, int minVersion, Save save, Load load);
  // Defaults are applied where values are read: loading in pass 1.
  bool ReadsValues() const { return !_saving && _pass == 1; }
  // Reads the item count of an array class in pass 1. A missing "items" is
  // reported through hasItems; with it the count is taken from the entries.
  // The count is outside input: a negative one is a structure error, and it
  // is never larger than the number of entries the class holds.
  int LoadItemCount(int &count, bool &hasItems, int minVersion);
  static void ItemName(char (&buffer)[32], int index) { snprintf(buffer, sizeof(buffer), "Item%d", index); }
  // Capacity and size exactly count; existing items stay, new ones are default.
  template <class T>
  static void SizeExactly(AutoArray<T> &value, int count)
  {
    if (count == 0) return value.Clear();
    value.Realloc(count);
    value.Resize(count);
  }
};

// The archive over a root class that it loads in pass 1. Its version is the
// root's int "version", 0 when there is none.
class ParamArchiveLoadEntry : public ParamArchive
{
  bool _open = false;

public:
  // Takes over root.
  ParamArchiveLoadEntry(ClassEntry *root, void *params);
  ~ParamArchiveLoadEntry() override;
};

// The archive that writes into a root class; it records version as the
// root's "version" so that a load sees the same gates.
class ParamArchiveSaveEntry : public ParamArchive
{
public:
  // Takes over root.
  ParamArchiveSaveEntry(ClassEntry *root, int version, void *params);
};

// --- templates

template <class T>
int ParamArchive::Serialize(const RStringB &name, AutoArray<T> &value, int minVersion)
{
  if (_version < minVersion) return 0;
  char buffer[32];
  if (_saving)
  {
    if (value.Size() == 0) return 0;
    ParamArchive arCls;
    if (!OpenSubArchive(name, arCls))
    {
      OnError(NotFoundCode(), name);
      return NotFoundCode();
    }
    int n = value.Size();
    if (int err = arCls.Serialize("items", n, minVersion))
    {
      ReportStatementError("arCls.Serialize(\"items\", n, minVersion)");
      return err;
    }
    arCls._entry->PrepareManyFinds();
    for (int i = 0; i < n; ++i)
    {
      ItemName(buffer, i);
      arCls.SerializeArrayItem(buffer, value[i], minVersion);
    }
    CloseSubArchive(arCls);
    return 0;
  }

  ParamArchive arCls;
  if (!OpenSubArchive(name, arCls))
  {
    if (_pass == 2 && value.Size() > 0)
    {
      OnError(NotFoundCode(), name);
      return NotFoundCode();
    }
    if (_pass != 2) value.Clear();
    return 0;
  }
  int n;
  bool hasItems;
  if (_pass == 2)
  {
    // The objects exist: walk them, never the entries past the class's end.
    n = value.Size();
    ClassEntry *items = arCls._entry->FindEntry("items");
    hasItems = items != nullptr;
    delete items;
    if (!hasItems)
    {
      int entries = arCls.GetEntryCount();
      if (n > entries) n = entries;
    }
  }
  else
  {
    if (int err = arCls.LoadItemCount(n, hasItems, minVersion))
    {
      ReportStatementError("arCls.Serialize(\"items\", n, minVersion)");
      return err;
    }
    SizeExactly(value, n);
  }
  if (hasItems) arCls._entry->PrepareManyFinds();
  for (int i = 0; i < n; ++i)
  {
    // A failing item is logged by the item call and does not stop the array.
    if (hasItems)
    {
      ItemName(buffer, i);
      arCls.SerializeArrayItem(buffer, value[i], minVersion);
    }
    else if (ClassEntry *entry = arCls._entry->GetEntry(i))
      arCls.SerializeArrayItem(entry, value[i], minVersion);
  }
  CloseSubArchive(arCls);
  return 0;
}

template <class T>
int ParamArchive::Serialize(const RStringB &name, Ref<T> &value, int minVersion)
{
  if (_version < minVersion) return 0;
  ParamArchive arRef;
  if (_saving || _pass == 2)
  {
    if (value.IsNull()) return 0;
    if (!OpenSubArchive(name, arRef))
    {
      OnError(NotFoundCode(), name);
      return NotFoundCode();
    }
  }
  else
  {
    if (!OpenSubArchive(name, arRef))
    {
      value.Free();
      return 0;
    }
    value = ArchiveCreation<T>::Create(arRef);
    if (value.IsNull())
    {
      CloseSubArchive(arRef);
      return 0;
    }
  }
  if (int err = value->Serialize(arRef))
  {
    ReportStatementError("value->Serialize(arRef)");
    return err;
  }
  CloseSubArchive(arRef);
  return 0;
}

template <class T>
int ParamArchive::Serialize(const RStringB &name, AutoArray<Ref<T>> &value, int minVersion)
{
  if (_version < minVersion) return 0;
  ParamArchive arCls;
  if (!OpenSubArchive(name, arCls))
  {
    if (!_saving && _pass != 2)
    {
      // Like an array of objects: a missing class is an empty array.
      value.Clear();
      return 0;
    }
    if (value.Size() == 0) return 0;
    OnError(NotFoundCode(), name);
    return NotFoundCode();
  }
  int n = value.Size();
  if (_saving)
  {
    if (int err = arCls.Serialize("items", n, minVersion))
    {
      ReportStatementError("arCls.Serialize(\"items\", n, minVersion)");
      return err;
    }
  }
  else if (_pass != 2)
  {
    bool hasItems;
    int err = arCls.LoadItemCount(n, hasItems, minVersion);
    if (!err && !hasItems)
    {
      // Here "items" is required.
      err = NotFoundCode();
      arCls.OnError(err, "items");
    }
    if (err)
    {
      ReportStatementError("arCls.Serialize(\"items\", n, minVersion)");
      return err;
    }
    SizeExactly(value, n);
  }
  arCls._entry->PrepareManyFinds();
  char buffer[32];
  for (int i = 0; i < n; ++i)
  {
    ItemName(buffer, i);
    if (int err = arCls.Serialize(buffer, value[i], minVersion))
    {
      ReportStatementError("arCls.Serialize(buffer, value[i], minVersion)");
      return err;
    }
  }
  CloseSubArchive(arCls);
  return 0;
}

#include "engine/ParamArchive/paramArchive.h"
#include "essentials/appFrame.h"
#include "essentials/Strings/charTests.h"
#include <cstring>

// The context of the last failed lookup, shared by every archive.
static RString &ErrorContext()
{
  static RString context;
  return context;
}

ParamArchive::~ParamArchive()
{
  delete _entry;
  _entry = nullptr;
}

// --- plain values

ClassEntry *ParamArchive::FindValue(const RStringB &name)
{
  ClassEntry *found = _entry ? _entry->FindEntry(name) : nullptr;
  if (!found) OnError(NotFoundCode(), name);
  return found;
}

// The shared skeleton: skip below the version, write through save when
// saving, and read the found entry through load in pass 1. A member whose
// entry load cannot read (a number member's entry that is no number) fails as
// an unknown enum name does, with the structure code, and stays unchanged.
template <class Save, class Load>
int ParamArchive::SerializeValue(const RStringB &name, int minVersion, Save save, Load load)
{
  if (_version < minVersion) return 0;
  if (_saving)
  {
    if (_entry) save(*_entry);
    return 0;
  }
  if (_pass != 1) return 0;
  ClassEntry *found = FindValue(name);
  if (!found) return NotFoundCode();
  bool readable = load(*found);
  delete found;
  if (readable) return 0;
  OnError(StructureCode(), name);
  return StructureCode();
}

int ParamArchive::Serialize(const RStringB &name, bool &value, int minVersion)
{
  return SerializeValue(
    name, minVersion, [&](ClassEntry &entry) { entry.Add(name, value ? 1 : 0); },
    [&](const ClassEntry &found) {
      // A switch is a number, or one of the words true and false.
      if (found.IsNumber()) value = found.GetInt() != 0;
      else if (found.IsWord("true")) value = true;
      else if (found.IsWord("false")) value = false;
      else return false;
      return true;
    });
}

int ParamArchive::Serialize(const RStringB &name, int &value, int minVersion)
{
  return SerializeValue(
    name, minVersion, [&](ClassEntry &entry) { entry.Add(name, value); },
    [&](const ClassEntry &found) {
      if (!found.IsNumber()) return false;
      value = found.GetInt();
      return true;
    });
}

int ParamArchive::Serialize(const RStringB &name, float &value, int minVersion)
{
  return SerializeValue(
    name, minVersion, [&](ClassEntry &entry) { entry.Add(name, value); },
    [&](const ClassEntry &found) {
      if (!found.IsNumber()) return false;
      value = found.GetFloat();
      return true;
    });
}

int ParamArchive::Serialize(const RStringB &name, RString &value, int minVersion)
{
  return SerializeValue(
    name, minVersion, [&](ClassEntry &entry) { entry.Add(name, RStringB(value)); },
    [&](const ClassEntry &found) { value = found.GetValue(); return true; });
}

// --- values with a default

// The shared rule: skip below the version (loading takes the default), skip
// a value equal to the default when saving, and take the default for a key
// that is missing.
template <class T, class Equal, class Call>
static int WithDefault(ParamArchive &ar, bool readsValues, int minVersion, T &value, const T &defValue,
                       Equal equal, Call call)
{
  if (ar.GetArVersion() < minVersion)
  {
    if (readsValues) value = defValue;
    return 0;
  }
  if (ar.IsSaving() && equal(value, defValue)) return 0;
  int err = call();
  if (err != ParamArchive::NotFoundCode()) return err;
  value = defValue;
  ParamArchive::ClearErrorContext();
  return 0;
}

// A number member with a default takes the default when its entry is not a
// number, as when the entry is missing; the error still stands.
template <class T>
static int DefaultIfNotNumber(int err, T &value, T defValue)
{
  if (err == ParamArchive::StructureCode()) value = defValue;
  return err;
}

int ParamArchive::Serialize(const RStringB &name, int &value, int minVersion, int defValue)
{
  return WithDefault(*this, ReadsValues(), minVersion, value, defValue, [](int a, int b) { return a == b; },
                     [&] { return DefaultIfNotNumber(Serialize(name, value, minVersion), value, defValue); });
}

int ParamArchive::Serialize(const RStringB &name, bool &value, int minVersion, bool defValue)
{
  return WithDefault(*this, ReadsValues(), minVersion, value, defValue, [](bool a, bool b) { return a == b; },
                     [&] { return DefaultIfNotNumber(Serialize(name, value, minVersion), value, defValue); });
}

int ParamArchive::Serialize(const RStringB &name, RString &value, int minVersion, const char *defValue)
{
  RString def(defValue ? defValue : "");
  return WithDefault(
    *this, ReadsValues(), minVersion, value, def,
    [](const RString &a, const RString &b) { return strcmp(a.Data(), b.Data()) == 0; },
    [&] { return Serialize(name, value, minVersion); });
}

// --- enums

static int CountEnumNames(const EnumName *names)
{
  int n = 0;
  while (names && !names[n].IsEnd()) ++n;
  return n;
}

int ParamArchive::SerializeEnum(const RStringB &name, int &value, int minVersion, const EnumName *names)
{
  if (_version < minVersion) return 0;
  if (_saving)
  {
    for (int i = 0, n = CountEnumNames(names); i < n; ++i)
      if (names[i].value == value)
      {
        RString text = names[i].name;
        return Serialize(name, text, minVersion);
      }
    RString context = _entry ? _entry->GetContext(name) : RString(name);
    LogError("Saving undefined enum value %d / %d, context %s", value, CountEnumNames(names), context.Data());
    RString text = EnumErrorName();
    return Serialize(name, text, minVersion);
  }
  if (_pass != 1) return 0;
  RString text;
  if (int err = Serialize(name, text, minVersion)) return err;
  for (int i = 0, n = CountEnumNames(names); i < n; ++i)
    if (AsciiCompareNoCase(names[i].name.Data(), text.Data()) == 0)
    {
      value = names[i].value;
      return 0;
    }
  OnError(StructureCode(), name);
  return StructureCode();
}

int ParamArchive::SerializeEnum(const RStringB &name, int &value, int minVersion, const EnumName *names,
                                int defValue)
{
  return WithDefault(*this, ReadsValues(), minVersion, value, defValue, [](int a, int b) { return a == b; },
                     [&] { return SerializeEnum(name, value, minVersion, names); });
}

// --- nested objects and sub-archives

int ParamArchive::Serialize(const RStringB &name, SerializeClass &value, int minVersion)
{
  if (_version < minVersion) return 0;
  ParamArchive sub;
  if (!OpenSubArchive(name, sub))
  {
    OnError(NotFoundCode(), name);
    return NotFoundCode();
  }
  int err = value.Serialize(sub);
  CloseSubArchive(sub);
  return err;
}

void ParamArchive::CopySettingsTo(ParamArchive &sub) const
{
  sub._version = _version;
  sub._saving = _saving;
  sub._pass = _pass;
  sub._params = _params;
}

bool ParamArchive::OpenSubArchive(const RStringB &name, ParamArchive &sub, bool guaranteedUnique)
{
  CopySettingsTo(sub);
  delete sub._entry;
  sub._entry = nullptr;
  if (_entry) sub._entry = _saving ? _entry->AddClass(name, guaranteedUnique) : _entry->FindEntry(name);
  return sub._entry != nullptr;
}

void ParamArchive::OpenSubArchive(ClassEntry *entry, ParamArchive &sub)
{
  CopySettingsTo(sub);
  if (sub._entry != entry) delete sub._entry;
  sub._entry = entry;
}

// A saved class is compacted and let go here; the entry pointer is cleared
// so that the sub-archive's destructor does not free it again.
void ParamArchive::CloseSubArchive(ParamArchive &sub)
{
  if (!_saving || !sub._entry) return;
  sub._entry->Compact();
  delete sub._entry;
  sub._entry = nullptr;
}

int ParamArchive::GetEntryCount() const
{
  if (_saving)
  {
    ReportFailureAt("ParamArchive/paramArchive", 59, "No entry count available when saving");
    return 0;
  }
  return _entry ? _entry->GetEntryCount() : 0;
}

// --- errors

void ParamArchive::OnError(int, const RString &key)
{
  ErrorContext() = _entry ? _entry->GetContext(key) : key;
}

void ParamArchive::ClearErrorContext() { ErrorContext() = RString(); }

RString ParamArchive::GetErrorContext() { return ErrorContext(); }

void ParamArchive::ReportStatementError(const char *statement)
{
  LogError("Error in statement: %s", statement ? statement : "");
}

// --- root archives

ParamArchiveLoadEntry::ParamArchiveLoadEntry(ClassEntry *root, void *params)
{
  _pass = 1;
  _saving = false;
  _params = params;
  _entry = root;
  _open = root != nullptr;
  ClassEntry *version = root ? root->FindEntry("version") : nullptr;
  _version = version ? version->GetInt() : 0;
  delete version;
}

ParamArchiveLoadEntry::~ParamArchiveLoadEntry()
{
  delete _entry;
  _entry = nullptr; // the base destructor must not free it again
  _open = false;
}

ParamArchiveSaveEntry::ParamArchiveSaveEntry(ClassEntry *root, int version, void *params)
{
  _saving = true;
  _params = params;
  _entry = root;
  _version = version;
  if (_entry) _entry->Add("version", version);
}

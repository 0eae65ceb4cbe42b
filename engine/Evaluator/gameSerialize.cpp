/*
 * Saves script values, variable tables, control-flow helper values and source positions to a
 * ParamArchive and loads them back, with the same functions serving both directions. A variable
 * table goes through its variables to their values, each value hands its data object to the
 * archive, and that object's own Serialize may lead to further values, so the calls recurse as
 * deep as the script data nests. A load runs in two passes: the first creates objects and fills
 * containers, the second walks what the first built and checks that the archive still agrees with
 * it. The archive's params must hold the GameState, which is needed to find types and namespaces
 * and to compile code. Errors are returned as non-zero codes, 0 being success.
 */
#include "engine/Evaluator/gameSerialize.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"

namespace
{
// Nesting of values while they are saved or loaded; arrays may hold
// themselves, so a save that runs this deep is refused.
int valueDepth = 0;

// Counts one level for as long as it lives, so the count is given back on every return path,
// errors included. The level is added before TooDeep is asked: a value at exactly MaxValueNesting
// still passes and the next one inside it is refused.
struct DepthGuard
{
  DepthGuard() { ++valueDepth; }
  ~DepthGuard() { --valueDepth; }
  bool TooDeep() const { return valueDepth > MaxValueNesting; }
};

// Raises the error on the archive and returns the same code, so a caller can report and leave in
// one statement.
int StructureError(ParamArchive &ar, const char *key)
{
  ar.OnError(ParamArchive::StructureCode(), key);
  return ParamArchive::StructureCode();
}

// Runs a read as pass 1 does: the keys that the second pass checks against
// the objects are read in both passes.
template <class F>
int ReadAsFirstPass(ParamArchive &ar, F read)
{
  int pass = ar.GetPass();
  if (!ar.IsSaving()) ar.SetPass(1);
  // The error is kept instead of returned at once, so that the archive gets its own pass back even
  // when the read fails.
  int err = read();
  ar.SetPass(pass);
  return err;
}

// A bucket count that a table of that many entries may have.
constexpr int StartBuckets = 15;
} // namespace

// Returns null, after reporting the assertion, when the archive carries no state; callers that
// need the state must test for it. The line is only a number for that report.
GameState *ArchiveState(ParamArchive &ar, int line)
{
  auto *state = static_cast<GameState *>(ar.GetParams());
  if (!state) ReportAssertionFailed("Evaluator/express", line, "ar.GetParams()");
  return state;
}

// Both bounds are included, and a save passes unchecked. The error is raised before the log line
// asks for the error context.
int CheckLoadedRange(ParamArchive &ar, const char *key, int value, long long low, long long high)
{
  if (ar.IsSaving() || (value >= low && value <= high)) return 0;
  int err = StructureError(ar, key);
  LogError("%s: Value %d out of range %lld..%lld", ParamArchive::GetErrorContext().Data(), value, low, high);
  return err;
}

// --- types

int SerializeGameType(ParamArchive &ar, const RStringB &name, GameType &type, int minVersion)
{
  // A type is stored as an array of the names of its records. A null record is written as an empty
  // name, which a load turns back into GameAny.
  AutoArray<RStringB> typeNames;
  if (ar.IsSaving())
  {
    for (const GameTypeType *record : type) typeNames.Add(record ? RStringB(record->_name) : RStringB(""));
    ARCHIVE_CALL(ar.SerializeArray(name, typeNames, minVersion));
    return 0;
  }
  GameState *state = ArchiveState(ar, 2846);
  if (!state) return ParamArchive::StructureCode();
  // Both passes need the real names here, because CommonPart compares the loaded type with the
  // object's own each time.
  ARCHIVE_CALL(ReadAsFirstPass(ar, [&] { return ar.SerializeArray(name, typeNames, minVersion); }));
  GameType loaded;
  for (const RStringB &typeName : typeNames)
  {
    if (typeName.IsEmpty())
    {
      loaded |= GameAny;
      break;
    }
    const GameTypeType *record = state->FindTypeByName(typeName.Data());
    if (!record)
    {
      LogError("Unknown variable type %s", typeName.Data());
      // An unknown name is only logged and dropped: the type is then made of the names that were
      // found, and may end up empty.
      continue;
    }
    loaded |= GameType(record);
  }
  type = loaded;
  return 0;
}

// --- data objects

GameData *CreateGameDataFromArchive(ParamArchive &ar)
{
  GameState *state = ArchiveState(ar, 223);
  if (!state) return nullptr;
  bool nil = false;
  GameType type;
  // A missing "nil" counts as false, so only the objects that GameDataNil wrote take the branch
  // below. It has to be tested before the type is used, since a nil carries the type of the value
  // it stands for and would otherwise be created as that type.
  if (ar.Serialize("nil", nil, 1, false) != 0 || SerializeGameType(ar, "type", type, 1) != 0) return nullptr;
  if (nil) return new GameDataNil(type);
  return state->CreateGameData(type, &ar);
}

// Finds an existing namespace of the state by its saved name instead of making a new one. This is
// the counterpart of GameDataNamespace::Serialize, which stores the name but none of the
// variables.
GameData *CreateNamespaceFromArchive(ParamArchive *ar)
{
  if (!ar || ar->IsSaving()) return nullptr;
  auto *state = static_cast<GameState *>(ar->GetParams());
  if (!state)
  {
    ReportAssertionFailed("Evaluator/express", 223, "state");
    return nullptr;
  }
  RString name;
  if (ar->Serialize("name", name, 1) != 0 || name.IsEmpty()) return nullptr;
  return state->FindNamespace(name);
}

// Ties the creation of GameData objects to the function above. C++ wants an explicit
// specialisation declared before the first use that would instantiate the general template, so it
// must stay ahead of SerializeGameData.
template <>
struct ArchiveCreation<GameData>
{
  static GameData *Create(ParamArchive &ar) { return CreateGameDataFromArchive(ar); }
};

// The guard lives until the nested Serialize calls have returned, so valueDepth is the length of
// the chain of values now open. An array that holds itself would recurse without end; here it
// stops with a structure error.
int SerializeGameData(ParamArchive &ar, const RStringB &name, Ref<GameData> &data, int minVersion)
{
  DepthGuard depth;
  if (depth.TooDeep())
  {
    LogError("Values nested too deep to load or save");
    return StructureError(ar, name);
  }
  return ar.Serialize(name, data, minVersion);
}

// Works on the keys of the class already open, which lets a variable keep its value beside its
// name. A value without data is saved as a GameDataNothing object, and a loaded one of that type
// becomes a null reference again, so "data" is written in either case.
int SerializeValueKeys(ParamArchive &ar, GameValue &value)
{
  Ref<GameData> data(value.GetData());
  if (ar.IsSaving() && !data) data = new GameDataNothing;
  ARCHIVE_CALL(SerializeGameData(ar, "data", data, 1));
  if (!ar.IsSaving())
  {
    if (data && data->GetType() == GameNothing) data.Free();
    value = GameValue(data.GetRef());
  }
  return 0;
}

// Gives the value a class of its own under the name. An archive older than minVersion leaves the
// value as it is and counts as success, whereas a missing class is an error.
int SerializeGameValue(ParamArchive &ar, const RStringB &name, GameValue &value, int minVersion)
{
  if (ar.GetArVersion() < minVersion) return 0;
  ParamArchive sub;
  if (!ar.OpenSubArchive(name, sub))
  {
    ar.OnError(ParamArchive::NotFoundCode(), name);
    return ParamArchive::NotFoundCode();
  }
  int err = SerializeValueKeys(sub, value);
  if (!err) ar.CloseSubArchive(sub);
  return err;
}

namespace
{
// Values of classes that do not say how to save them (pictures, colours)
// are refused instead of being saved without their content.
int RefuseToSave(ParamArchive &ar, const GameData &data)
{
  LogError("Values of type %s cannot be saved", data.GetTypeName());
  return StructureError(ar, "data");
}

// Common part: the type, which a load compares with the object's own.
int CommonPart(ParamArchive &ar, GameData &data)
{
  // The local starts as the object's own type: a save writes it, a load overwrites it, and the
  // comparison then shows any difference. A number object whose archive class names the string
  // type, for example, ends in a structure error.
  GameType type = data.GetType();
  ARCHIVE_CALL(SerializeGameType(ar, "type", type, 1));
  if (ar.IsSaving() || type == data.GetType()) return 0;
  GameState *state = ArchiveState(ar, 2846);
  ar.OnError(ParamArchive::StructureCode(), "type");
  LogError("%s: Value type not matching: %s != %s", ParamArchive::GetErrorContext().Data(),
           state ? state->GetTypeName(type).Data() : "", state ? state->GetTypeName(data.GetType()).Data() : "");
  return ParamArchive::StructureCode();
}

} // namespace

// Classes without a Serialize of their own end up here, on loads as well as on saves.
int GameData::Serialize(ParamArchive &ar) { return RefuseToSave(ar, *this); }

int GameDataScalar::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(ar.Serialize("value", _value, 1));
  return 0;
}

int GameDataBool::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(ar.Serialize("value", _value, 1));
  return 0;
}

int GameDataString::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(ar.Serialize("value", _value, 1));
  return 0;
}

int GameDataArray::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(SerializeGameArrayItems(ar, "value", _value, 1));
  return 0;
}

int GameDataNothing::Serialize(ParamArchive &ar) { return CommonPart(ar, *this); }

// Writes the "nil" mark that CreateGameDataFromArchive looks for. CommonPart is left out because
// the type is content here, to be loaded into _type, and not a fixed property of the class.
int GameDataNil::Serialize(ParamArchive &ar)
{
  bool nil = true;
  ARCHIVE_CALL(ar.Serialize("nil", nil, 1));
  ARCHIVE_CALL(SerializeGameType(ar, "type", _type, 1));
  return 0;
}

// Only the source text is stored; the first pass of a load compiles it again, and a save or the
// second pass stops before that. The instructions are taken over from a temporary object, so
// references to this one stay valid.
int GameDataCode::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  RString text = _source.String();
  ARCHIVE_CALL(ar.Serialize("value", text, 1));
  if (ar.IsSaving() || ar.GetPass() != 1) return 0;
  _source = SourceText(text);
  GameState *state = ArchiveState(ar, 2846);
  if (!state) return ParamArchive::StructureCode();
  Ref<GameDataCode> compiled = state->CompileCode(text, state->GetGlobalVariables());
  if (!compiled) return ParamArchive::StructureCode(); // memory ran out
  _code = compiled->GetCode();
  _compiled = compiled->IsCompiled();
  return 0;
}

int GameDataNamespace::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  // A load needs no name here: CreateNamespaceFromArchive has already used it to find this object,
  // which carries it.
  if (ar.IsSaving()) ARCHIVE_CALL(ar.Serialize("name", _name, 1));
  return 0;
}

int GameDataWhile::Serialize(ParamArchive &ar) { return SerializeGameCode(ar, "code", _condition); }

int GameDataWith::Serialize(ParamArchive &ar) { return SerializeGameNamespace(ar, "namespace", _namespace); }

// The helper values keep their content, so that a state saved inside a
// switch, a for or a try resumes with it.
int GameDataForClass::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(ar.Serialize("varName", _varName, 1));
  ARCHIVE_CALL(ar.Serialize("from", _from, 1));
  ARCHIVE_CALL(ar.Serialize("to", _to, 1));
  ARCHIVE_CALL(ar.Serialize("step", _step, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "initCode", _initCode, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "updateCode", _updateCode, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "conditionCode", _conditionCode, 1));
  return 0;
}

int GameDataSwitch::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(ar.Serialize("state", _state, 1));
  // The state is loaded as a plain number, so it must be checked to lie between NoMatch and
  // CodeTaken before the switch goes on with it.
  ARCHIVE_CALL(CheckLoadedRange(ar, "state", _state, NoMatch, CodeTaken));
  ARCHIVE_CALL(SerializeGameValue(ar, "switchValue", _switchValue, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "matchedCode", _matchedCode, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "defaultCode", _defaultCode, 1));
  return 0;
}

int GameDataException::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CommonPart(ar, *this));
  ARCHIVE_CALL(SerializeGameValue(ar, "tryCode", _tryCode, 1));
  return 0;
}

// --- item arrays

namespace
{
// Reads "items" (or takes the entry count without it) and checks it against
// the entries the class holds: never more items than entries.
int LoadCount(ParamArchive &ar, int &n, bool &hasItems, bool required)
{
  // The entry count limits what the archive can make a load allocate. With "items" and Item0 to
  // Item2 the class has 4 entries, so the count may be 3 at most; three entries without "items"
  // simply give a count of 3.
  int entries = ar.GetEntryCount();
  int err = ReadAsFirstPass(ar, [&] { return ar.Serialize("items", n, 1); });
  hasItems = err == 0;
  if (err == ParamArchive::NotFoundCode() && !required)
  {
    // The absent key is allowed here, so the trace its failed read left must not show up in a
    // later error.
    ParamArchive::ClearErrorContext();
    n = entries;
    err = 0;
  }
  if (err) return err;
  // With "items" present the class holds it besides the items.
  return CheckLoadedRange(ar, "items", n, 0, hasItems ? entries - 1 : entries);
}

// Opens item i by its name, or by its position when the class had no "items" key and its entries
// may be named in any way. The buffer is ample: "Item", the longest int and the final zero take 16
// characters.
int ItemAt(ParamArchive &ar, int i, bool byName, ParamArchive &sub)
{
  if (byName)
  {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "Item%d", i);
    if (ar.OpenSubArchive(buffer, sub, true)) return 0;
    ar.OnError(ParamArchive::NotFoundCode(), buffer);
    return ParamArchive::NotFoundCode();
  }
  ClassEntry *entry = ar.GetEntry()->GetEntry(i);
  if (!entry) return StructureError(ar, "items");
  ar.OpenSubArchive(entry, sub);
  return 0;
}
} // namespace

int SerializeGameArrayItems(ParamArchive &ar, const RStringB &name, GameArrayType &items, int minVersion)
{
  if (ar.GetArVersion() < minVersion) return 0;
  // An empty array writes nothing at all. On a load the first pass therefore takes a missing class
  // for an empty array, and the second pass objects only if the first one had found items.
  if (ar.IsSaving() && items.Size() == 0) return 0;
  ParamArchive arCls;
  if (!ar.OpenSubArchive(name, arCls))
  {
    if (ar.IsSaving() || (ar.GetPass() == 2 && items.Size() > 0))
    {
      ar.OnError(ParamArchive::NotFoundCode(), name);
      return ParamArchive::NotFoundCode();
    }
    if (ar.GetPass() != 2) items.Clear();
    return 0;
  }
  int n = items.Size();
  bool byName = true;
  if (ar.IsSaving()) ARCHIVE_CALL(arCls.Serialize("items", n, minVersion));
  else
  {
    int loaded = 0;
    ARCHIVE_CALL(LoadCount(arCls, loaded, byName, false));
    if (ar.GetPass() == 2)
    {
      // The second pass goes over the items in place, so a different count would leave some
      // unvisited or index past the end.
      if (loaded != n) return StructureError(arCls, "items");
    }
    else
    {
      items.Clear();
      items.Realloc(loaded);
      items.Resize(loaded);
      n = loaded;
    }
  }
  for (int i = 0; i < n; ++i)
  {
    ParamArchive arItem;
    ARCHIVE_CALL(ItemAt(arCls, i, byName, arItem));
    ARCHIVE_CALL(SerializeValueKeys(arItem, items[i]));
    arCls.CloseSubArchive(arItem);
  }
  ar.CloseSubArchive(arCls);
  return 0;
}

// --- variables

int SerializeVariable(ParamArchive &ar, GameVariable &var)
{
  // The second pass must not overwrite the name, under which the table already holds the variable.
  // It reads the name aside and compares it without regard to case, which proves that this item
  // belongs to this variable.
  if (!ar.IsSaving() && ar.GetPass() == 2)
  {
    RString name;
    ARCHIVE_CALL(ReadAsFirstPass(ar, [&] { return ar.Serialize("name", name, 1); }));
    if (AsciiCompareNoCase(name.Data(), var._name.Data()) != 0)
    {
      ar.OnError(ParamArchive::StructureCode(), "name");
      LogError("Variable name changed: %s!=%s in %s", var._name.Data(), name.Data(),
               ParamArchive::GetErrorContext().Data());
      return ParamArchive::StructureCode();
    }
  }
  else ARCHIVE_CALL(ar.Serialize("name", var._name, 1));
  if (int err = SerializeValueKeys(ar, var._value))
  {
    LogError("Error loading/saving variable %s", var._name.Data());
    return err;
  }
  ARCHIVE_CALL(ar.Serialize("readOnly", var._readOnly, 1));
  return 0;
}

// Unlike an array, a table must be present with its "items" key even when empty. The first pass
// builds the table and returns early; a save and the second pass share the ForEach walk at the
// end.
int SerializeVarTable(ParamArchive &ar, const RStringB &name, GameVariableMap &vars, int minVersion)
{
  if (ar.GetArVersion() < minVersion) return 0;
  ParamArchive arCls;
  if (!ar.OpenSubArchive(name, arCls))
  {
    ar.OnError(ParamArchive::NotFoundCode(), name);
    return ParamArchive::NotFoundCode();
  }
  int n = vars.Count();
  if (ar.IsSaving())
  {
    ARCHIVE_CALL(arCls.Serialize("items", n, minVersion));
    if (n > 0)
    {
      int slots = vars.BucketCount();
      ARCHIVE_CALL(arCls.Serialize("slots", slots, minVersion));
    }
  }
  else
  {
    int loaded = 0, slots = 0;
    bool hasItems;
    ARCHIVE_CALL(LoadCount(arCls, loaded, hasItems, true));
    if (ar.GetPass() == 2)
    {
      if (loaded != n)
      {
        arCls.OnError(ParamArchive::StructureCode(), "items");
        LogError("%s: Item count not matching: %d!=%d", ParamArchive::GetErrorContext().Data(), loaded, n);
        return ParamArchive::StructureCode();
      }
    }
    else
    {
      // A missing "slots" reads as 0, as an empty table is saved without it.
      ARCHIVE_CALL(arCls.Serialize("slots", slots, minVersion, 0));
      // The table sizes itself as variables are added; the saved bucket
      // count is checked, and taken when growth gives it, so that the
      // variables, added in the order saved, are held in that order (a
      // table that grew while they came in would hold them in another, and
      // the second pass would not find them where it looks).
      int entries = arCls.GetEntryCount();
      // The limit grows with the class: 3 variables make 5 entries with "items" and "slots", so 15
      // buckets are allowed, while 40 variables make 42 entries and allow 42.
      ARCHIVE_CALL(CheckLoadedRange(arCls, "slots", slots, 0, entries > StartBuckets ? entries : StartBuckets));
      vars.Reset();
      vars.SetBucketCount(slots);
      for (int i = 0; i < loaded; ++i)
      {
        ParamArchive arItem;
        ARCHIVE_CALL(ItemAt(arCls, i, true, arItem));
        // The variable is loaded completely before it is added, because the table places it by its
        // name.
        GameVariable var;
        ARCHIVE_CALL(SerializeVariable(arItem, var));
        arCls.CloseSubArchive(arItem);
        vars.Add(std::move(var));
      }
      ar.CloseSubArchive(arCls);
      return 0;
    }
  }
  // Items are numbered in the order the table is walked, so the second pass relies on the walk
  // matching the saved order. The walk cannot be broken off; after an error the remaining
  // variables are skipped one by one.
  int i = 0, err = 0;
  vars.ForEach([&](GameVariable &var) {
    if (err) return;
    ParamArchive arItem;
    if (ar.IsSaving())
    {
      char buffer[32];
      snprintf(buffer, sizeof(buffer), "Item%d", i);
      arCls.OpenSubArchive(buffer, arItem, true);
    }
    else err = ItemAt(arCls, i, true, arItem);
    if (!err) err = SerializeVariable(arItem, var);
    if (!err) arCls.CloseSubArchive(arItem);
    ++i;
  });
  if (err)
  {
    ParamArchive::ReportStatementError("item.Serialize(arItem)");
    return err;
  }
  ar.CloseSubArchive(arCls);
  return 0;
}

int SerializeVarSpace(ParamArchive &ar, GameVarSpace &space)
{
  // A load fills the table directly.
  if (!ar.IsSaving()) space.Detach();
  return SerializeVarTable(ar, "Variables", space._vars, 1);
}

// --- members of frames and helper values

namespace
{
// A member held as a value of exactly one type.
template <class T>
int SerializeTyped(ParamArchive &ar, const RStringB &name, Ref<T> &member, int minVersion, const GameType &type)
{
  // A null member is saved as no class at all, and the first pass turns a missing class back into
  // null. In the second pass the value wraps the object that the first pass made, so that same
  // object is completed and the member is not assigned again.
  GameValue value(member.GetRef());
  if (ar.IsSaving() && member.IsNull()) return 0;
  if (!ar.IsSaving() && ar.GetPass() == 1)
  {
    // Opened only to learn whether the class exists; SerializeGameValue opens it again to read it.
    ParamArchive probe;
    if (!ar.OpenSubArchive(name, probe))
    {
      member.Free();
      return 0;
    }
  }
  else if (member.IsNull()) return 0;
  if (int err = SerializeGameValue(ar, name, value, minVersion)) return err;
  if (!ar.IsSaving() && ar.GetPass() == 1)
  {
    // The cast is unchecked, so the exact type must match first. A value of another type leaves
    // the member null without an error.
    if (value.GetType() == type) member = static_cast<T *>(value.GetData());
    else member.Free();
  }
  return 0;
}
} // namespace

// This and the next two functions pair a C++ class with its script type; the pair must agree, as
// SerializeTyped casts on the strength of it.
int SerializeGameCode(ParamArchive &ar, const RStringB &name, Ref<GameDataCode> &code, int minVersion)
{
  return SerializeTyped(ar, name, code, minVersion, GameCode);
}

int SerializeGameArray(ParamArchive &ar, const RStringB &name, Ref<GameDataArray> &array, int minVersion)
{
  return SerializeTyped(ar, name, array, minVersion, GameArray);
}

int SerializeGameNamespace(ParamArchive &ar, const RStringB &name, Ref<GameDataNamespace> &ns, int minVersion)
{
  return SerializeTyped(ar, name, ns, minVersion, GameNamespace);
}

// --- source texts

int SourceDoc::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(ar.Serialize("filename", _filename, 1));
  ARCHIVE_CALL(ar.Serialize("content", _content, 1));
  return 0;
}

int SourceDocPos::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(ar.Serialize("sourceFile", _sourceFile, 1));
  ARCHIVE_CALL(ar.Serialize("sourceLine", _sourceLine, 1));
  ARCHIVE_CALL(ar.Serialize("content", _content, 1));
  ARCHIVE_CALL(ar.Serialize("pos", _pos, 1));
  // Needs _content loaded first. The position just past the last character is allowed: a text of
  // 10 characters accepts 0 to 10.
  ARCHIVE_CALL(CheckLoadedRange(ar, "pos", _pos, 0, _content.GetLength()));
  return 0;
}

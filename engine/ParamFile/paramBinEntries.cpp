// The records of the binarized config format, entry by entry and item by
// item. Reading trusts nothing: every count, position and string reference
// is checked against the data first.
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramBinContext.h"
#include "engine/ParamFile/paramClass.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/appFrame.h"
#include <cstring>

namespace
{
// Type bytes of class entries and of array items.
enum EntryType : unsigned char
{
  // These numbers are stored in the file, so existing ones must keep their values.
  EntryClass = 0,
  EntryValue = 1,
  EntryArray = 2,
  EntryDecl = 3,
  EntryDelete = 4,
};
enum ValueType : unsigned char
{
  ValueString = 0,
  ValueFloat = 1,
  ValueInt = 2,
  ValueArray = 3, // array items only
  ValueExpression = 4,
};

bool Failed(SerializeBin &f) { return f.GetError() != LSNoError; }

template <class Item>
unsigned char ValueTypeOf(const Item &item)
{
  // An expression is asked for first, so it wins over the float and int kinds; whatever is left
  // travels as a string.
  if (item.IsExpression()) return ValueExpression;
  if (item.IsFloatValue()) return ValueFloat;
  if (item.IsIntValue()) return ValueInt;
  return ValueString;
}

// The value of an entry or item of the given kind.
template <class Item>
void SerializeScalar(SerializeBin &f, Item &item, unsigned char type)
{
  switch (type)
  {
  case ValueFloat:
    if (f.IsSaving()) ParamBinWriteFloat(f, item.GetFloat());
    else item.SetValue(ParamBinReadFloat(f));
    break;
  case ValueInt:
    if (f.IsSaving()) ParamBinWriteInt(f, item.GetInt());
    else item.SetValue(ParamBinReadInt(f));
    break;
  default:
  {
    // Strings and expressions both travel as raw text; on loading, the class the item was created
    // with decides which of the two it is.
    RStringB text;
    if (f.IsSaving()) text = RStringB(item.GetValueRaw());
    ParamBinSerializeString(f, text);
    if (f.IsLoading()) item.SetValue(text);
  }
  }
}

IParamArrayValue *NewItem(unsigned char type)
{
  switch (type)
  {
  case ValueFloat: return new ParamArrayValueFloat(0.0f);
  case ValueInt: return new ParamArrayValueInt(0);
  case ValueArray: return new ParamArrayValueArray;
  case ValueExpression: return new ParamArrayValueExpression(RString());
  case ValueString: return new ParamArrayValueString(RString());
  default:
    ReportFailure("Unknown array value type %d", type);
    return new ParamArrayValueString(RString());
  }
}

// The item count and the items of an array or a nested array.
void SerializeItems(SerializeBin &f, ParamRawArray &array)
{
  // Nested arrays come back here through ParamArrayValueArray::SerializeBin, so each level is
  // counted; a refused one returns before ParamBinLeave to keep the count balanced.
  if (!ParamBinEnter(f)) return;
  int count = ParamBinSerializeCount(f, array.ItemCount());
  if (f.IsSaving())
  {
    for (const Ref<IParamArrayValue> &item : array.Items())
    {
      unsigned char type = item->IsArrayValue() ? static_cast<unsigned char>(ValueArray) : ValueTypeOf(*item);
      ParamBinWriteByte(f, type);
      item->SerializeBin(f);
    }
  }
  else
  {
    // The count is at most the number of bytes left in the data, which bounds this reservation.
    array.Items().Reserve(count);
    for (int i = 0; i < count && !Failed(f); ++i)
    {
      Ref<IParamArrayValue> item = NewItem(ParamBinReadByte(f));
      // At the end of the data the type byte reads as 0, a string; this test drops the item made
      // from it.
      if (Failed(f)) break;
      item->SerializeBin(f);
      array.AppendItem(item);
    }
  }
  ParamBinLeave(f);
}

ParamEntry *NewValue(unsigned char type)
{
  switch (type)
  {
  case ValueFloat: return new ParamValueFloat(RStringB(), 0.0f);
  case ValueInt: return new ParamValueInt(RStringB(), 0);
  case ValueExpression: return new ParamValueExpression(RStringB(), RString());
  case ValueString: return new ParamValueString(RStringB(), RString());
  default:
    ReportFailure("Unknown value type %d", type);
    return new ParamValueString(RStringB(), RString());
  }
}

void SerializeName(SerializeBin &f, ParamEntry &entry)
{
  RStringB name = entry.GetName();
  ParamBinSerializeString(f, name);
  if (f.IsLoading()) entry.SetName(name);
}
} // namespace

// --- values and items

void ParamEntry::SerializeBin(::SerializeBin &f)
{
  if (f.IsSaving())
  {
    // Version 8 stores x = 5 as 01 02, the name with its NUL, then 05 00 00 00: WriteBodyBin
    // writes the 01, this method the rest.
    unsigned char type = ValueTypeOf(*this);
    ParamBinWriteByte(f, type);
    SerializeName(f, *this);
    SerializeScalar(f, *this, type);
    return;
  }
  // ReadBodyBin has already used up the type byte to choose this object's class, so loading starts
  // at the name and takes the type from the object.
  SerializeName(f, *this);
  SerializeScalar(f, *this, ValueTypeOf(*this));
}

void IParamArrayValue::SerializeBin(::SerializeBin &f) { SerializeScalar(f, *this, ValueTypeOf(*this)); }

void ParamArrayValueArray::SerializeBin(::SerializeBin &f) { SerializeItems(f, *this); }

void ParamArray::SerializeBin(::SerializeBin &f)
{
  SerializeName(f, *this);
  SerializeItems(f, *this);
}

void ParamClassUndefined::SerializeBin(::SerializeBin &f) { SerializeName(f, *this); }

// --- class bodies

void ParamClass::SerializeBin(::SerializeBin &f)
{
  if (!ParamBinEnter(f)) return;
  if (f.IsSaving()) WriteBodyBin(f);
  else ReadBodyBin(f);
  ParamBinLeave(f);
}

void ParamClass::WriteBodyBin(::SerializeBin &f)
{
  // A body is the base name, the entry count, the entries, the end position and then the bodies of
  // the nested classes in entry order. A class entry holds only a name and a position, so a reader
  // can list a class without going through its nested bodies.
  RStringB base = _base ? _base->GetName() : RStringB();
  f.SerializeString(base);
  ParamBinSerializeCount(f, _entries.Size());
  AutoArray<int> placeholders;
  placeholders.Resize(_entries.Size());
  for (int i = 0; i < _entries.Size(); ++i)
  {
    ParamEntry *entry = _entries[i];
    placeholders[i] = -1;
    // ParamClassDelete and ParamClassDecl derive from ParamClass, so both are sorted out before
    // the branch that promises a body.
    if (entry->IsDelete())
    {
      ParamBinWriteByte(f, EntryDelete);
      entry->SerializeBin(f);
    }
    else if (entry->IsClass() && !entry->IsDefined())
    {
      ParamBinWriteByte(f, EntryDecl);
      entry->SerializeBin(f);
    }
    else if (entry->IsClass())
    {
      ParamBinWriteByte(f, EntryClass);
      RStringB name = entry->GetName();
      f.SerializeString(name);
      placeholders[i] = f.ReserveOffset();
    }
    else if (entry->IsArray())
    {
      ParamBinWriteByte(f, EntryArray);
      entry->SerializeBin(f);
    }
    else
    {
      ParamBinWriteByte(f, EntryValue);
      entry->SerializeBin(f);
    }
  }
  // ReadNestedBodiesBin expects the end position right after the last entry.
  int end = f.ReserveOffset();
  for (int i = 0; i < _entries.Size() && !Failed(f); ++i)
  {
    if (placeholders[i] < 0) continue;
    // Loading may put a new object in the slot, so the entry is fetched again afterwards. The
    // first loop needed only its name.
    LoadPlaceholder(i);
    ParamClass *cls = _entries[i]->GetClassInterface();
    f.PatchOffset(placeholders[i]);
    if (cls) cls->SerializeBin(f);
  }
  f.PatchOffset(end);
}

void ParamClass::ReadBodyBin(::SerializeBin &f)
{
  ParamFileContext &ctx = ParamBinContext(f);
  QIStream &in = *f.GetLoadStream();
  int version = ctx._version;
  // Serves the duplicate tests below and the base lookups of the nested bodies.
  ParamReadIndex index(*this);
  // Before version 7 a class body carries its own name; later the entry in the parent does.
  if (version < 7) SerializeName(f, *this);
  SetSource(ctx._source, false);

  RStringB baseName;
  // Below version 6 the base name is plain text, even though other strings go through the table.
  if (version < 6) f.SerializeString(baseName);
  else ParamBinSerializeString(f, baseName);
  if (Failed(f)) return;
  SetBaseByName(baseName);

  int count = ParamBinSerializeCount(f, 0);
  if (Failed(f)) return;
  ReserveEntries(_entries.Size() + count);
  // The nested classes whose bodies follow the entries (versions 7 and 8),
  // with their recorded positions.
  AutoArray<ParamBinNestedBody> bodies;

  for (int i = 0; i < count && !Failed(f); ++i)
  {
    int type = in.Get();
    if (type < 0)
    {
      // The end of the data reads as an unknown type; nothing can follow.
      ParamFailure(5520, "Uknown entry type");
      ParamBinFail(f, "unexpected end of data");
      break;
    }
    ParamEntry *entry = nullptr;
    switch (type)
    {
    case EntryClass:
    {
      auto *cls = new ParamClass;
      // Set before the body is read, as the base name in it is resolved during that read.
      cls->SetParent(this);
      if (version < 7)
      {
        int offset = in.TellG();
        cls->SerializeBin(f);
        cls->SetSourceRange(offset, in.TellG() - offset);
        entry = cls;
      }
      else
      {
        SerializeName(f, *cls);
        int position = ParamBinReadInt(f);
        // AddEntry has already disposed of a refused duplicate, so it must not be recorded; its
        // body is passed over by the next seek.
        if (AddEntry(cls, false) && !Failed(f)) bodies.Add(ParamBinNestedBody{cls, _entries.Size() - 1, position});
        index.IndexIfLarge();
      }
      break;
    }
    case EntryValue:
    {
      entry = NewValue(ParamBinReadByte(f));
      entry->SerializeBin(f);
      if (!Failed(f) && strcmp(entry->GetName(), "access") == 0)
      {
        _access = entry->GetInt();
        if (_access <= PADefault) ParamAssertFailure(5529, "_access>PADefault");
      }
      break;
    }
    case EntryArray:
      entry = new ParamArray(RStringB());
      entry->SerializeBin(f);
      break;
    case EntryDecl:
    case EntryDelete:
    {
      ParamClass *cls = type == EntryDecl ? static_cast<ParamClass *>(new ParamClassDecl)
                                          : static_cast<ParamClass *>(new ParamClassDelete);
      cls->SetParent(this);
      cls->SerializeBin(f);
      entry = cls;
      break;
    }
    default: ParamFailure(5520, "Uknown entry type"); break;
    }
    // entry is null here for a class that was added above and for an unknown type. A half-read
    // entry is not in the list yet, so it is disposed of directly.
    if (entry && Failed(f)) DisposeEntry(entry);
    else if (entry) AddEntry(entry, false);
    index.IndexIfLarge();
  }
  if (Failed(f)) return;
  // Of the versions ParseBin accepts, only 7 and 8 have the part after the entries.
  if (version >= 5 && !ReadNestedBodiesBin(f, bodies)) return;
  InheritAccess();
}

bool ParamClass::ReadNestedBodiesBin(::SerializeBin &f, const AutoArray<ParamBinNestedBody> &bodies)
{
  ParamFileContext &ctx = ParamBinContext(f);
  QIStream &in = *f.GetLoadStream();
  int end = ParamBinReadInt(f);
  if (Failed(f)) return false;
  for (int k = 0; k < bodies.Size(); ++k)
  {
    ParamClass *cls = bodies[k].cls;
    int position = bodies[k].position;
    // With bodies at 100 and 160 and the end at 200, the placeholder sizes come to 60 and 40.
    int next = k + 1 < bodies.Size() ? bodies[k + 1].position : end;
    int index = bodies[k].index;
    if (ctx._source && ctx._source->CanUnload() && !ctx._loadNow)
    {
      // Left in the file, read from the source when first used.
      _entries[index] = new ParamClassPlaceholder(cls->GetName(), ctx._source, position, next - position);
      // Done last, since the placeholder takes its name from cls. It sits in the same slot, so the
      // recorded indexes stay valid.
      DisposeEntry(cls);
      continue;
    }
    // Bodies lie forward of everything read so far, so offsets that point
    // back (or loop) end in an error instead of reading a body again.
    if (!ParamBinCheckPosition(f, position, in.TellG())) return false;
    in.SeekG(static_cast<unsigned>(position));
    cls->SerializeBin(f);
    if (Failed(f)) return false;
    cls->SetSourceRange(position, in.TellG() - position);
  }
  if (!ParamBinCheckPosition(f, end, in.TellG())) return false;
  // Also jumps over bodies that were left in the file, so the caller goes on right behind this
  // class.
  in.SeekG(static_cast<unsigned>(end));
  return true;
}

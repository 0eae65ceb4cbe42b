/*
 * Settles how many items an array has, and moves object items and string arrays between the class
 * tree and memory. A load takes the count from "items" or, without it, from the entries of the
 * class, and then hands the items over one by one. Both item calls open a sub-archive and end in
 * one helper, so a failing item is logged there and its code goes back to the caller. String
 * arrays use a single config array instead.
 */
#include "engine/ParamArchive/paramArchive.h"

int ParamArchive::LoadItemCount(int &count, bool &hasItems, int minVersion)
{
  count = 0;
  hasItems = true;
  int err = Serialize("items", count, minVersion);
  if (err == NotFoundCode())
  {
    // A missing "items" is an answer here, not yet an error, so the context set by the failed
    // lookup must not stay behind.
    ClearErrorContext();
    hasItems = false;
    count = GetEntryCount();
    return 0;
  }
  if (err) return err;
  if (count < 0)
  {
    OnError(StructureCode(), "items");
    count = 0;
    return StructureCode();
  }
  // Items beyond the entries that are there would only be empty objects.
  int entries = GetEntryCount();
  // With "items" at 1000 in a class of 3 entries the count becomes 3, so a bad file cannot force a
  // huge allocation.
  if (count > entries) count = entries;
  return 0;
}

// An item whose sub-archive is open: a good one is closed, a failing one is
// logged and left to arItem's destructor.
static int SerializeOpenItem(ParamArchive &ar, ParamArchive &arItem, SerializeClass &item)
{
  if (int err = item.Serialize(arItem))
  {
    ParamArchive::ReportStatementError("valueI.Serialize(arItem)");
    return err;
  }
  ar.CloseSubArchive(arItem);
  return 0;
}

int ParamArchive::SerializeArrayItem(const RStringB &itemName, SerializeClass &item, int minVersion)
{
  if (_version < minVersion) return 0;
  ParamArchive arItem;
  if (!OpenSubArchive(itemName, arItem, true))
  {
    OnError(NotFoundCode(), itemName);
    return NotFoundCode();
  }
  return SerializeOpenItem(*this, arItem, item);
}

int ParamArchive::SerializeArrayItem(ClassEntry *entry, SerializeClass &item, int minVersion)
{
  if (_version < minVersion)
  {
    // This call owns the entry, so it must free it even when the version gate skips the item.
    delete entry;
    return 0;
  }
  ParamArchive arItem;
  OpenSubArchive(entry, arItem);
  return SerializeOpenItem(*this, arItem, item);
}

int ParamArchive::SerializeArray(const RStringB &name, AutoArray<RStringB> &value, int minVersion)
{
  if (_version < minVersion || !_entry) return 0;
  if (_saving)
  {
    if (value.Size() == 0) return 0;
    ClassEntry *array = _entry->AddArray(name);
    if (!array) return 0;
    array->ReserveArrayElements(value.Size());
    for (const RStringB &v : value) array->AddValue(v);
    delete array;
    return 0;
  }
  if (_pass != 1) return 0;
  ClassEntry *array = _entry->FindEntry(name);
  if (!array)
  {
    // Saving writes nothing for an empty array, so a missing one loads as empty and old contents
    // must go.
    value.Clear();
    return 0;
  }
  int n = array->GetSize();
  if (n < 0) n = 0;
  SizeExactly(value, n);
  for (int i = 0; i < n; ++i)
  {
    ClassArrayItem *item = array->GetArrayItem(i);
    value[i] = item ? item->GetValue() : RStringB();
    delete item;
  }
  delete array;
  return 0;
}

/*
 * Implements config arrays: the answers of items that are not arrays, the item list, and the named
 * entry built on it. Appends end in the list's AppendItem, and the add calls of a named entry pass
 * its access check first. Reads outside the list give one shared empty string item, so callers get
 * a valid reference and need no null check.
 */
#include "engine/ParamFile/paramArray.h"
#include "essentials/appFrame.h"

// --- items

void IParamArrayValue::Save(QOStream &, int, const char *) const {}

// An item that is not an array reports the call and answers 0, so a loop over its items ends at
// once.
int IParamArrayValue::GetItemCount() const
{
  ReportErrorCode(LSBadStructure, "Value not an array.");
  return 0;
}

void IParamArrayValue::AddValue(const RStringB &) { ReportErrorCode(LSBadStructure, "Value not an array."); }
void IParamArrayValue::AddValue(int) { ReportErrorCode(LSBadStructure, "Value not an array."); }
void IParamArrayValue::AddValue(float) { ReportErrorCode(LSBadStructure, "Value not an array."); }

ParamArrayValueArray *IParamArrayValue::AddArrayValue()
{
  ReportErrorCode(LSBadStructure, "Value not an array.");
  return nullptr;
}

namespace
{
// The shared empty string item: never freed, never changed.
class SharedEmptyStringItem : public ParamArrayValueString
{
  static void Refuse() { LogError("Attempt to modify read-only item %s", ""); }

public:
  // The item is a static object, so it must not be deleted when its last reference goes.
  void OnUnused() const override {}
  void SetValue(int) override { Refuse(); }
  void SetValue(float) override { Refuse(); }
  void SetValue(const RStringB &) override { Refuse(); }
  // One object serves all arrays, so it must not be tied to a single file.
  void SetFile(ParamFile *) override {}
};
} // namespace

IParamArrayValue &SharedEmptyItem()
{
  static SharedEmptyStringItem item;
  return item;
}

// --- item lists

IParamArrayValue &ParamRawArray::ItemAt(int index) const
{
  if (index < 0 || index >= _items.Size()) return SharedEmptyItem();
  return *_items[index];
}

void ParamRawArray::AppendValue(const RStringB &value) { AppendItem(new ParamArrayValueString(RString(value))); }
void ParamRawArray::AppendValue(int value) { AppendItem(new ParamArrayValueInt(value)); }
void ParamRawArray::AppendValue(float value) { AppendItem(new ParamArrayValueFloat(value)); }

// The list holds the reference. The caller only borrows the pointer, to fill the new array while
// it stays in the list.
ParamArrayValueArray *ParamRawArray::AppendArray()
{
  auto *item = new ParamArrayValueArray;
  AppendItem(item);
  return item;
}

// A nested array item passes the file on to its own items, so one call reaches the whole depth.
void ParamRawArray::SetItemsFile(ParamFile *file)
{
  for (Ref<IParamArrayValue> &item : _items) item->SetFile(file);
}

void ParamRawArray::ItemsCheckValue(CheckValueAccumulator &sum) const
{
  for (const Ref<IParamArrayValue> &item : _items) item->CalculateCheckValue(sum);
}

int ParamRawArray::ItemsObjectSize() const
{
  int size = 0;
  for (const Ref<IParamArrayValue> &item : _items) size += item->GetObjectSize();
  return size;
}

// --- array entries

bool ParamArray::CheckModify() const
{
  // This relies on the order of the access modes: those below PAAddOnly allow the change, while
  // PAAddOnly and higher ones refuse it with a message.
  if (_access < PAAddOnly) return true;
  if (_access == PAAddOnly) LogError("Attempt to modify add-only item %s", _name.Data());
  else LogError("Attempt to modify read-only item %s", _name.Data());
  return false;
}

int ParamArray::GetMemoryUsed() const
{
  // Uses the capacity, not the item count, so reserved but empty slots are included.
  return _items.MaxSize() * static_cast<int>(sizeof(void *)) + ItemsObjectSize();
}

// Negative indexes are outside the model: refused with a message.
static bool CheckSetIndex(const ParamArray &array, int index)
{
  if (index >= 0) return true;
  ReportErrorCode(LSBadStructure, "SetValue: '%s' has no item %d", array.GetContext().Data(), index);
  return false;
}

// Goes through the float overload, so an int set just past the end is appended as a float item.
void ParamArray::SetValue(int index, int value) { SetValue(index, static_cast<float>(value)); }

// Fills a gap with empty strings first. With 2 items, index 5 adds empty strings at 2, 3 and 4 and
// then appends the value at 5; index 1 changes the existing item in place.
void ParamArray::SetValue(int index, float value)
{
  if (!CheckSetIndex(*this, index)) return;
  while (_items.Size() < index) AppendValue(RStringB());
  if (index < _items.Size()) _items[index]->SetValue(value);
  else AppendValue(value);
}

void ParamArray::SetValue(int index, const RStringB &value)
{
  if (!CheckSetIndex(*this, index)) return;
  while (_items.Size() < index) AppendValue(RStringB());
  if (index < _items.Size()) _items[index]->SetValue(value);
  else AppendValue(value);
}

void ParamArray::AddValue(const RStringB &value)
{
  if (CheckModify()) AppendValue(value);
}

void ParamArray::AddValue(int value)
{
  if (CheckModify()) AppendValue(value);
}

void ParamArray::AddValue(float value)
{
  if (CheckModify()) AppendValue(value);
}

// Answers null when the access mode refuses the change, so the result must be checked before use.
IParamArrayValue *ParamArray::AddArrayValue() { return CheckModify() ? AppendArray() : nullptr; }

// The message gives the size that would have been needed: index 3 reports that the array does not
// have 4 entries. The read then still answers the shared empty item.
IParamArrayValue &ParamArray::operator[](int index) const
{
  if (index >= _items.Size())
    ReportErrorCode(LSBadStructure, "Config: '%s' array does not have %d entries.", _name.Data(), index + 1);
  return ItemAt(index);
}

void ParamArray::DeleteValue(int index)
{
  if (index < _items.Size()) _items.Delete(index); // a negative index is refused by the array
}

// Only grows the capacity; a smaller n than the present capacity changes nothing.
void ParamArray::ReserveArrayElements(int n)
{
  if (_items.MaxSize() < n) _items.Realloc(n);
}

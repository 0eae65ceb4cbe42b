/*
 * Declares the arrays of a config tree: an interface for items, value items made by joining a raw
 * value type to it, and a list of counted references to items. The list is a base of both the
 * named entry and the nested array item, which is how arrays can hold arrays. File changes and
 * check values run from the entry through the list to each item, and a nested array hands them on
 * to its own items. Access modes belong to the named entry; the list's own functions know nothing
 * of them.
 */
#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Containers/refCount.h"
#include "engine/ParamFile/paramRawValues.h"

// Needed ahead of its definition, because the item interface returns a pointer to a class that
// derives from it.
class ParamArrayValueArray;

// One item of a config array; items are reference counted.
class IParamArrayValue : public RefCount
{
public:
  virtual RStringB GetValue() const = 0;
  virtual RString GetValueRaw() const = 0;
  virtual float GetFloat() const = 0;
  virtual int GetInt() const = 0;
  virtual void SetValue(int value) = 0;
  virtual void SetValue(float value) = 0;
  virtual void SetValue(const RStringB &value) = 0;
  virtual void SetFile(ParamFile *file) = 0;
  // These queries tell the kinds apart without a cast. A kind overrides those that fit it, and the
  // default is no.
  virtual bool IsTextValue() const { return false; }
  virtual bool IsFloatValue() const { return false; }
  virtual bool IsIntValue() const { return false; }
  virtual bool IsArrayValue() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual int GetObjectSize() const = 0;
  // The text writer fills this in; the default writes nothing.
  virtual void Save(QOStream &out, int indent, const char *eol) const;
  // --- binarized form: the value after the item's type byte.
  virtual void SerializeBin(::SerializeBin &f);
  // An item that is not an array answers null here without a message, while its GetItemCount
  // reports an error.
  virtual IParamArrayValue *GetItem(int) const { return nullptr; }
  virtual int GetItemCount() const;
  virtual void CalculateCheckValue(CheckValueAccumulator &sum) const = 0;
  // Only array items can take these. The defaults report a structure error and add nothing.
  virtual void AddValue(const RStringB &value);
  virtual void AddValue(int value);
  virtual void AddValue(float value);
  virtual ParamArrayValueArray *AddArrayValue();
};

// The items of an array (an array entry or a nested array item).
class ParamRawArray
{
protected:
  AutoArray<Ref<IParamArrayValue>> _items;

public:
  int ItemCount() const { return _items.Size(); }
  // The item at index, or the shared empty string item outside 0..count-1.
  IParamArrayValue &ItemAt(int index) const;
  // The item must not be null, since ItemAt and the loops over the list dereference each slot
  // unchecked. The Ref keeps it alive, so a new object can be passed in directly.
  void AppendItem(IParamArrayValue *item) { _items.Add(Ref<IParamArrayValue>(item)); }
  void AppendValue(const RStringB &value);
  void AppendValue(int value);
  void AppendValue(float value);
  ParamArrayValueArray *AppendArray();
  // Reaches the items present at the time of the call; appending does not set a file on later
  // ones.
  void SetItemsFile(ParamFile *file);
  void ItemsCheckValue(CheckValueAccumulator &sum) const;
  int ItemsObjectSize() const;
  void ClearItems() { _items.Clear(); }
  // Changes made through this reference pass neither the index check of ItemAt nor the access
  // check of a named entry.
  AutoArray<Ref<IParamArrayValue>> &Items() { return _items; }
  const AutoArray<Ref<IParamArrayValue>> &Items() const { return _items; }
  // The items as config text: "{...}" on one line when all are numbers,
  // else one item a line.
  void Save(QOStream &out, int indent, const char *eol) const;
};

// A string, expression, float or int item.
template <class R>
class ParamArrayValueSpec : public IParamArrayValue, public R
{
public:
  ParamArrayValueSpec() = default;
  // Hands its argument to R unchanged, so the constructors of R decide which values an item can be
  // built from.
  template <class V>
  explicit ParamArrayValueSpec(const V &value) : R(value) {}
  // R is a sibling base, so its functions cannot stand in for the pure virtual ones of the
  // interface. Each has to be forwarded by name.
  RStringB GetValue() const override { return R::GetValue(); }
  RString GetValueRaw() const override { return R::GetValueRaw(); }
  float GetFloat() const override { return R::GetFloat(); }
  int GetInt() const override { return R::GetInt(); }
  void SetValue(int value) override { R::SetValue(value); }
  void SetValue(float value) override { R::SetValue(value); }
  void SetValue(const RStringB &value) override { R::SetValue(value); }
  void SetFile(ParamFile *file) override { R::SetFile(file); }
  // The kind comes from constants of R, so a further raw type must supply IsText, IsFloat, IsInt
  // and IsExpr as well.
  bool IsTextValue() const override { return R::IsText; }
  bool IsFloatValue() const override { return R::IsFloat; }
  bool IsIntValue() const override { return R::IsInt; }
  bool IsExpression() const override { return R::IsExpr; }
  int GetObjectSize() const override { return sizeof(*this); }
  void CalculateCheckValue(CheckValueAccumulator &sum) const override { R::AddCheck(sum); }
  // A single value has no lines of its own, so indent and line end are ignored.
  void Save(QOStream &out, int, const char *) const override { R::SaveText(out); }
};

using ParamArrayValueString = ParamArrayValueSpec<ParamRawValue>;
using ParamArrayValueExpression = ParamArrayValueSpec<ParamRawValueExpression>;
using ParamArrayValueFloat = ParamArrayValueSpec<ParamRawValueFloat>;
using ParamArrayValueInt = ParamArrayValueSpec<ParamRawValueInt>;

// A nested array item; appends to it are never refused.
class ParamArrayValueArray : public IParamArrayValue, public ParamRawArray
{
public:
  // An array has no single value: reads answer empty or 0, and SetValue is dropped without a
  // message.
  RStringB GetValue() const override { return RStringB(); }
  RString GetValueRaw() const override { return RString(); }
  float GetFloat() const override { return 0.0f; }
  int GetInt() const override { return 0; }
  void SetValue(int) override {}
  void SetValue(float) override {}
  void SetValue(const RStringB &) override {}
  void SetFile(ParamFile *file) override { SetItemsFile(file); }
  bool IsArrayValue() const override { return true; }
  int GetObjectSize() const override { return sizeof(*this); }
  // Unlike the default this does not answer null: an index outside the array gives the address of
  // the shared empty item, which callers must not delete.
  IParamArrayValue *GetItem(int index) const override { return &ItemAt(index); }
  int GetItemCount() const override { return ItemCount(); }
  void CalculateCheckValue(CheckValueAccumulator &sum) const override { ItemsCheckValue(sum); }
  // The items sit one level deeper than the array, so indent 1 becomes 2. The class name is needed
  // in the call, since a plain Save would call this function again.
  void Save(QOStream &out, int indent, const char *eol) const override { ParamRawArray::Save(out, indent + 1, eol); }
  // --- binarized form
  void SerializeBin(::SerializeBin &f) override;
  void AddValue(const RStringB &value) override { AppendValue(value); }
  void AddValue(int value) override { AppendValue(value); }
  void AddValue(float value) override { AppendValue(value); }
  ParamArrayValueArray *AddArrayValue() override { return AppendArray(); }
};

// The one empty string item answered for indexes outside an array. It is
// shared by every array, so it refuses every change.
IParamArrayValue &SharedEmptyItem();

// A named array entry.
class ParamArray : public ParamEntry, public ParamRawArray
{
  // Read by CheckModify, which the add calls ask before they append.
  int _access = PADefault;

  bool CheckModify() const;

public:
  explicit ParamArray(const RStringB &name) : ParamEntry(name) {}

  bool IsArray() const override { return true; }
  // Covers the entry object alone; GetMemoryUsed gives the slots and the items.
  int GetObjectSize() const override { return sizeof(*this); }
  int GetMemoryUsed() const override;
  void SetAccessMode(int mode) override { _access = mode; }
  int GetAccessMode() const override { return _access; }
  // Declaring these hides the other SetValue overloads of ParamEntry, which the using declaration
  // after them brings back.
  void SetValue(int index, int value) override;
  void SetValue(int index, float value) override;
  void SetValue(int index, const RStringB &value) override;
  using ParamEntry::SetValue;
  void SetFile(ParamFile *file) override { SetItemsFile(file); }
  void Clear() override { ClearItems(); }
  void AddValue(const RStringB &value) override;
  void AddValue(int value) override;
  void AddValue(float value) override;
  using ParamEntry::AddValue;
  IParamArrayValue *AddArrayValue() override;
  IParamArrayValue &operator[](int index) const override;
  int GetSize() const override { return ItemCount(); }
  void DeleteValue(int index) override;
  void Compact() override { _items.Compact(); }
  void ReserveArrayElements(int n) override;
  // Adds the items only, in list order; the name of the entry is not part of it.
  void CalculateCheckValue(CheckValueAccumulator &sum) override { ItemsCheckValue(sum); }
  void Save(QOStream &out, int indent, const char *eol) const override;
  // --- binarized form
  void SerializeBin(::SerializeBin &f) override;
};

/*
 * Joins a named config entry to a raw value type R through a template that forwards the entry
 * interface to R. Reading, setting, check sums and the text of the value come from R, while the
 * syntax that Save puts around the value stays here.
 */
#pragma once
#include "engine/ParamFile/paramRawValues.h"
#include "engine/ParamFile/paramSave.h"

// A named value entry of one of the four raw kinds.
template <class R>
class ParamValueSpec : public ParamEntry, public R
{
public:
  template <class V>
  ParamValueSpec(const RStringB &name, const V &value) : ParamEntry(name), R(value) {}

  bool IsTextValue() const override { return R::IsText; }
  bool IsFloatValue() const override { return R::IsFloat; }
  bool IsIntValue() const override { return R::IsInt; }
  bool IsExpression() const override { return R::IsExpr; }
  // Measures the whole instantiated object, but not memory that the name or value may hold
  // elsewhere.
  int GetObjectSize() const override { return sizeof(*this); }
  // The copy is a new heap object built from name and value alone; a file given to SetFile is not
  // passed along separately.
  ParamEntry *CloneValue() const override { return new ParamValueSpec(_name, R::_value); }
  RStringB GetValue() const override { return R::GetValue(); }
  RString GetValueString() const override { return R::GetValue(); }
  RString GetValueRaw() const override { return R::GetValueRaw(); }
  float GetFloat() const override { return R::GetFloat(); }
  int ToInt() const override { return R::GetInt(); }
  // Truth follows the integer reading, whatever the raw kind: only a GetInt result of 0 is false.
  bool GetBool() const override { return R::GetInt() != 0; }
  using ParamEntry::GetInt;
  void SetValue(int value) override { R::SetValue(value); }
  void SetValue(float value) override { R::SetValue(value); }
  void SetValue(const RStringB &value) override { R::SetValue(value); }
  using ParamEntry::SetValue;
  void SetFile(ParamFile *file) override { R::SetFile(file); }
  void CalculateCheckValue(CheckValueAccumulator &sum) override { R::AddCheck(sum); }
  // name=value;
  void Save(QOStream &out, int indent, const char *eol) const override
  {
    ParamSaveIndent(out, indent);
    ParamSaveText(out, _name.Data());
    out.Put('=');
    R::SaveText(out);
    out.Put(';');
    ParamSaveText(out, eol);
  }
};

using ParamValueString = ParamValueSpec<ParamRawValue>;
using ParamValueExpression = ParamValueSpec<ParamRawValueExpression>;
using ParamValueFloat = ParamValueSpec<ParamRawValueFloat>;
using ParamValueInt = ParamValueSpec<ParamRawValueInt>;

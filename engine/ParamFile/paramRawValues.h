#pragma once
#include "engine/ParamFile/paramEntry.h"

// The raw value types shared by value entries and array items; the reading
// and writing rules are the same for both.

// A string: "$STR" texts are localised; numbers are recognised on every read;
// anything else is evaluated by the file's evaluator.
struct ParamRawValue
{
  RString _value;
  ParamFile *_file = nullptr; // not counted; set by SetFile

  ParamRawValue() = default;
  explicit ParamRawValue(const RString &value) : _value(value) {}
  RStringB GetValue() const;
  RString GetValueRaw() const { return _value; }
  float GetFloat() const;
  int GetInt() const;
  void SetValue(int value);
  void SetValue(float value);
  void SetValue(const RStringB &value) { _value = value; }
  void SetFile(ParamFile *file) { _file = file; }
  void AddCheck(CheckValueAccumulator &sum) const { sum.Add(_value.Data(), _value.GetLength()); }
  // The value as config text (the writer).
  void SaveText(QOStream &out) const;
  static constexpr bool IsText = true, IsFloat = false, IsInt = false, IsExpr = false;
};

// An expression text, read through the file's evaluator.
struct ParamRawValueExpression : ParamRawValue
{
  using ParamRawValue::ParamRawValue;
  RStringB GetValue() const;
  float GetFloat() const;
  int GetInt() const;
  void SaveText(QOStream &out) const;
  static constexpr bool IsText = true, IsFloat = false, IsInt = false, IsExpr = true;
};

struct ParamRawValueFloat
{
  float _value = 0.0f;

  ParamRawValueFloat() = default;
  explicit ParamRawValueFloat(float value) : _value(value) {}
  RStringB GetValue() const;
  RString GetValueRaw() const { return GetValue(); }
  float GetFloat() const { return _value; }
  int GetInt() const;
  void SetValue(int value) { _value = static_cast<float>(value); }
  void SetValue(float value) { _value = value; }
  void SetValue(const RStringB &value);
  void SetFile(ParamFile *) {}
  void AddCheck(CheckValueAccumulator &sum) const { sum.Add(&_value, sizeof _value); }
  void SaveText(QOStream &out) const;
  static constexpr bool IsText = false, IsFloat = true, IsInt = false, IsExpr = false;
};

struct ParamRawValueInt
{
  int _value = 0;

  ParamRawValueInt() = default;
  explicit ParamRawValueInt(int value) : _value(value) {}
  RStringB GetValue() const;
  RString GetValueRaw() const { return GetValue(); }
  float GetFloat() const { return static_cast<float>(_value); }
  int GetInt() const { return _value; }
  void SetValue(int value) { _value = value; }
  void SetValue(float value);
  void SetValue(const RStringB &value);
  void SetFile(ParamFile *) {}
  void AddCheck(CheckValueAccumulator &sum) const { sum.Add(&_value, sizeof _value); }
  void SaveText(QOStream &out) const;
  static constexpr bool IsText = false, IsFloat = false, IsInt = true, IsExpr = false;
};

/*
 * Converts stored config values between text, float and int. A text value is scanned as a number
 * on each numeric read and goes to the file's evaluator when no scan accepts it; an expression
 * goes there directly. Float and int values keep the number itself and format it on demand.
 * Conversions from float to int round instead of cutting off.
 */
#include "engine/ParamFile/paramRawValues.h"
#include "engine/ParamFile/paramFile.h"
#include "essentials/Strings/numberFormat.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/appFrame.h"
#include "essentials/mathRound.h"
#include <cstring>

// The text of an evaluated number: the file's evaluator, 0 without one.
static float EvaluateNumber(const ParamFile *file, const char *text)
{
  if (!file)
  {
    LogError("Cannot evaluate '%s' - no file", text);
    return 0.0f;
  }
  Evaluator *evaluator = file->GetEvaluator();
  return evaluator ? evaluator->EvaluateFloat(text) : 0.0f;
}

// The "%f" text of a float; texts that are not numbers (infinities, NaN) become "0".
static RString FloatToValueText(float value)
{
  RString text = FormatCLocale(255, "%f", value);
  // An infinity prints as letters, fails this test and is stored as "0", while 1.5 passes as
  // "1.500000".
  if (!IsWholeDecimal(text))
  {
    ReportFailure("Setting invalid value %s", text.Data());
    return RString("0");
  }
  return text;
}

RStringB ParamRawValue::GetValue() const
{
  const char *text = _value.Data();
  // The test is case-sensitive and only the "$" is dropped, so "$STR_OK" is looked up as "STR_OK".
  if (strncmp(text, "$STR", 4) == 0) return RStringB(ParamLocalizeStringFunctionsHook->Localize(text + 1));
  return RStringB(_value);
}

float ParamRawValue::GetFloat() const
{
  bool ok;
  float f = ScanFloat(_value, ok);
  if (ok) return f;
  // Integer forms that the float scan refuses get their chance before the evaluator is asked.
  int i = ScanInt(_value, ok);
  if (ok) return static_cast<float>(i);
  return EvaluateNumber(_file, _value);
}

int ParamRawValue::GetInt() const
{
  bool ok;
  // The integer scan goes first because a float cannot hold every int: 16777217 would come back as
  // 16777216.
  int i = ScanInt(_value, ok);
  if (ok) return i;
  float f = ScanFloat(_value, ok);
  if (ok)
  {
    LogMessage("Warning: rounding float value %g", static_cast<double>(f));
    return RoundToInt(f);
  }
  return RoundToInt(EvaluateNumber(_file, _value));
}

void ParamRawValue::SetValue(int value) { _value = Format("%d", value); }
void ParamRawValue::SetValue(float value) { _value = FloatToValueText(value); }

// Without a file or an evaluator an expression reads as its own text.
RStringB ParamRawValueExpression::GetValue() const
{
  Evaluator *evaluator = _file ? _file->GetEvaluator() : nullptr;
  if (!evaluator) return RStringB(_value);
  // The evaluation runs in a context of its own, which must be closed before returning so that
  // begin and end stay paired.
  evaluator->BeginContext();
  RString text = _file->EvaluateText(_value);
  evaluator->EndContext();
  return RStringB(text);
}

float ParamRawValueExpression::GetFloat() const
{
  Evaluator *evaluator = _file ? _file->GetEvaluator() : nullptr;
  return evaluator ? evaluator->EvaluateFloat(_value) : 0.0f;
}

int ParamRawValueExpression::GetInt() const { return RoundToInt(GetFloat()); }

RStringB ParamRawValueFloat::GetValue() const
{
  // "%g" keeps six significant digits, so 1234567 reads as "1.23457e+06" and the text may be less
  // exact than GetFloat.
  return RStringB(FormatCLocale(255, "%g", static_cast<double>(_value)));
}

int ParamRawValueFloat::GetInt() const { return RoundToInt(_value); }

// Text is not converted: the stored number stays and the call is reported.
void ParamRawValueFloat::SetValue(const RStringB &value)
{
  LogMessage("Float value set as string %s", value.Data());
  ParamFailure(433, "Float value set as string");
}

RStringB ParamRawValueInt::GetValue() const { return RStringB(Format("%d", _value)); }

// The fraction is lost for good here: after setting 2.6 the value reads as 3, also as a float.
void ParamRawValueInt::SetValue(float value) { _value = RoundToInt(value); }

void ParamRawValueInt::SetValue(const RStringB &value)
{
  LogError("Int value set as string %s", value.Data());
  ParamFailure(474, "Int set as string");
}

#pragma once

// What a debugger sees of the language: values and variables. Values are
// counted; the debugger adds and drops its own references.
class IDebugValue
{
public:
  virtual ~IDebugValue() = default;
  virtual void DebugAddRef() const = 0;
  virtual void DebugRelease() const = 0;
  // Both texts are cut to the buffer; the last byte is always 0.
  virtual void GetDebugTypeName(char *buffer, int length) const = 0;
  virtual void GetDebugValueText(char *buffer, int length) const = 0;
  virtual bool IsArray() const = 0;
  virtual int ItemCount() const = 0;
  // A counted item, or null when the item is empty or the index is outside.
  virtual IDebugValue *GetItem(int index) const = 0;
};

class IDebugVariable
{
public:
  virtual ~IDebugVariable() = default;
  virtual void GetName(char *buffer, int length) const = 0;
  // A counted value, or null for an empty value.
  virtual IDebugValue *GetValue() const = 0;
};

// Marker bases of the variable scopes and the namespaces as hosts see them.
class IEvaluatorVariables
{
public:
  virtual ~IEvaluatorVariables() = default;
};

class IEvaluatorNamespace
{
public:
  virtual ~IEvaluatorNamespace() = default;
};

// Copies text into buffer, cut to length - 1 characters and terminated.
void CopyToDebugBuffer(char *buffer, int length, const char *text);

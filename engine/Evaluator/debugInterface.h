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

// What a debugger sees of a running frame.
class IDebugScope
{
public:
  virtual ~IDebugScope() = default;
  virtual const char *GetName() const = 0;
  // The variables of the frame's scope and of all its parent scopes.
  virtual int NVariables() const = 0;
  // Fills up to max pointers (not counted), innermost scope first, each
  // scope in its bucket order; returns the number written.
  virtual int GetVariables(const IDebugVariable **variables, int max) const = 0;
  // The text evaluated as one expression with the frame's local variables
  // and no global ones; a counted value, or null for an empty result.
  virtual IDebugValue *EvaluateExpression(const char *text) = 0;
  // The file of the frame's current instruction into the buffer (cut and
  // terminated); its 0-based line, also returned through line.
  virtual int GetSourcePosition(char *file, int length, int &line) const = 0;
  virtual IDebugScope *GetParent() const = 0;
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

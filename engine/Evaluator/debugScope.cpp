/*
 * Lets a debugger inspect a call stack frame: its visible variables, the value of an expression
 * and its source position. Variable lookups walk from the frame's scope through its parents.
 */
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameState.h"

int CallStackItem::NVariables() const
{
  int n = 0;
  for (const GameVarSpace *scope = &_vars; scope; scope = scope->_parent) n += scope->_vars.Count();
  return n;
}

int CallStackItem::GetVariables(const IDebugVariable **variables, int max) const
{
  int n = 0;
  for (const GameVarSpace *scope = &_vars; scope && n < max; scope = scope->_parent)
    scope->_vars.ForEach([&](const GameVariable &var) {
      // ForEach visits the whole scope, so the limit is tested again for each variable.
      if (n < max) variables[n++] = &var;
    });
  return n;
}

IDebugValue *CallStackItem::EvaluateExpression(const char *text)
{
  // A namespace of its own for this call: the frame's local variables are
  // visible, the program's global ones are not.
  GameDataNamespace globals(nullptr, RString());
  _engine->BeginContext(&_vars);
  EvalOptions options;
  options.localOnly = false;
  options.undefinedIsNil = true;
  GameValue result = _engine->Evaluate(text, options, &globals);
  _engine->EndContext();
  GameData *data = result.GetData();
  if (!data) return nullptr;
  // The reference for the caller is taken before result is destroyed and drops its own.
  data->DebugAddRef();
  return data;
}

int CallStackItem::GetSourcePosition(char *file, int length, int &line) const
{
  CopyToDebugBuffer(file, length, _debugFile.Data());
  // The stored line counts from 1, so 12 is reported as 11.
  line = _debugLine - 1;
  return line;
}

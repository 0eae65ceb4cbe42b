#pragma once
#include "essentials/Strings/rString.h"

class SerializeBin;

// Gives meaning to the expression parts of config text (__EVAL, __EXEC, enums,
// expression values). The default evaluates nothing: texts stay texts and
// numbers are 0. The binarized trailer operations are added with that format.
class Evaluator
{
public:
  virtual ~Evaluator() = default;
  virtual void BeginContext() {}
  virtual void EndContext() {}
  virtual float EvaluateFloat(const char *) { return 0.0f; }
  virtual float EvaluateEnumValue(const char *) { return 0.0f; }
  virtual RString EvaluateText(const char *text) { return RString(text); }
  virtual void Execute(const char *) {}
  virtual void DefineVariable(const char *, float, bool, bool) {}
  // --- binarized form: the evaluator's state after the config tree. The
  // default reads one 32-bit word and discards it (a file without it still
  // loads: a short read only sets the stream's flags) and writes 0.
  virtual void LoadBin(SerializeBin &f);
  virtual void SaveBin(SerializeBin &f);
};

// Creates the evaluator of every parse; the default ignores both arguments.
class EvaluatorFunctions
{
public:
  virtual ~EvaluatorFunctions() = default;
  virtual Evaluator *CreateEvaluator(void *a, void *b);
};

extern EvaluatorFunctions *EvaluatorFunctionsHook;

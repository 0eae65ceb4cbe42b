#pragma once
#include <memory>
#include "engine/ParamFile/evaluator.h"
#include "engine/ParamFile/paramClass.h"
#include "essentials/appFrame.h"
#include "essentials/lsError.h"

class QIStream;
class QOStream;

// The config files' own localisation hook for "$STR" texts (separate from the
// application frame's); the default gives the key back.
extern LocalizeStringFunctions *ParamLocalizeStringFunctionsHook;

// The root class of one config file: named after the file, owns the evaluator
// and the list of its classes that could be unloaded to free memory.
class ParamFile : public ParamClass
{
  std::unique_ptr<Evaluator> _evaluator;
  ParamClassUnloadLink _unloadList; // list head
  int _unloadCount = 0;

  friend class ParamClass;
  void AddToUnloadList(ParamClass *cls);
  void RemoveFromUnloadList(ParamClass *cls);

public:
  ParamFile();
  ~ParamFile() override;

  ParamFile *GetFileInterface() override { return this; }
  int GetObjectSize() const override { return sizeof(*this); }
  // Empties the whole file: links released, entries deleted, name and
  // evaluator dropped, source released. The access mode stays.
  void Clear() override;

  Evaluator *GetEvaluator() const { return _evaluator.get(); }
  void SetEvaluator(Evaluator *evaluator) { _evaluator.reset(evaluator); }
  // The evaluator's text of an __EVAL; empty without an evaluator.
  RString EvaluateText(const char *text) const;
  // The name without its folders (after the last '\\' or '/', else without a drive).
  RString GetDebugName() const;
  int GetUnloadCount() const { return _unloadCount; }
  ParamClass *FirstUnloadable() const;
  // Unloads the first listed class; the answer is the bytes freed (estimate).
  int FreeOneItem();

  // Config text. Parse(fileName) runs the preprocessor over the file first;
  // a file that cannot be opened or preprocessed is an error and leaves the
  // file empty (named after the path). Parse(in) reads preprocessed text.
  // a and b are handed to EvaluatorFunctions::CreateEvaluator.
  LSError Parse(const char *fileName, IParamClassSource *source = nullptr, void *a = nullptr, void *b = nullptr);
  LSError Parse(QIStream &in, IParamClassSource *source = nullptr, void *a = nullptr, void *b = nullptr);
  // Writes the whole file with CR LF line ends, atomically; a tree holding
  // something that cannot be written as text is refused before the file is
  // touched (LSBadStructure).
  LSError Save(const char *fileName) const;
  // Every entry at the indent, with nothing around them.
  void Save(QOStream &out, int indent, const char *eol) const override;

  // The binarized form.
  bool ParseBin(QIStream &in, IParamClassSource *source = nullptr, void *a = nullptr, void *b = nullptr);
  bool ParseBin(const char *fileName, IParamClassSource *source = nullptr, void *a = nullptr, void *b = nullptr);
  bool SaveBin(QOStream &out) const;
  bool SaveBin(const char *fileName) const;
};

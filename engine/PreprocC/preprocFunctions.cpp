// The preprocessor hook and its default.
#include "engine/PreprocC/preprocC.h"
#include "essentials/appFrame.h"
#include <memory>

namespace
{
// Copies the loaded source to out with no directive or macro handled; a source that cannot be
// loaded answers false before anything is written.
bool CopyWhole(QOStream &out, const char *path)
{
  std::unique_ptr<QIStrStream> in(LoadPreprocSourceFile(path));
  if (!in) return false;
  in->CopyTo(out);
  return true;
}

// Runs an already configured preprocessor and turns a failure into one warning plus a false
// result. The source and line are added only when GetErrorSource can supply them.
bool RunAndReport(Preproc &pp, QOStream &out, const char *fileName)
{
  if (pp.IncludeFile(out, fileName)) return true;
  RString source;
  int line = 0;
  if (pp.GetErrorSource(source, line))
    ReportWarning("Preprocessor failed on file %s - error %d (source %s, line %d).", fileName, pp.GetError(),
                  source.Data(), line);
  else ReportWarning("Preprocessor failed on file %s - error %d.", fileName, pp.GetError());
  return false;
}
} // namespace

bool PreprocessorFunctions::PreprocessBank(QOStream &out, const char *bankFolder, const char *fileName,
                                           const PreprocOptions &)
{
  // The slash is always added: folder "a" and file "b.h" give "a/b.h".
  RString full = RString(bankFolder) + RString("/") + RString(fileName);
  return CopyWhole(out, full);
}

bool PreprocessorFunctions::Preprocess(QOStream &out, const char *fileName, const PreprocOptions &)
{
  return CopyWhole(out, fileName);
}

bool CPreprocessorFunctions::PreprocessBank(QOStream &out, const char *bankFolder, const char *fileName,
                                            const PreprocOptions &options)
{
  // Each call builds its own preprocessor, so the state held in it ends with the call.
  BankPreprocessor pp(options, bankFolder);
  return RunAndReport(pp, out, fileName);
}

bool CPreprocessorFunctions::Preprocess(QOStream &out, const char *fileName, const PreprocOptions &options)
{
  FilePreprocessor pp(options);
  return RunAndReport(pp, out, fileName);
}

static CPreprocessorFunctions DefaultPreprocessorFunctions;
// Points at a static object, so whoever replaces the hook must not delete the old value.
PreprocessorFunctions *PreprocessorFunctionsHook = &DefaultPreprocessorFunctions;

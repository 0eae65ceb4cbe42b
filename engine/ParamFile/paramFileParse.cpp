// Reading a config file: the preprocessor, then the text parser.
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramTextParser.h"
#include "engine/PreprocC/preprocC.h"
#include "engine/QStream/qstream.h"
#include "essentials/appFrame.h"

LSError ParamFile::Parse(const char *fileName, IParamClassSource *source, void *a, void *b)
{
  RStringB name(fileName); // fileName may be the file's own name, which Clear frees
  _name = name;

  // A file that cannot be read is an error, never an empty success; the file
  // keeps what it held, as it does when the preprocessor refuses the text.
  {
    QIFStream probe(name);
    if (probe.fail())
    {
      LSError error = probe.GetError() != LSNoError ? probe.GetError() : LSNoSuchFile;
      LogError("Config %s: cannot be read (%s)", name.Data(), LSErrorText(error));
      return error;
    }
  }

  QOStrStream text;
  PreprocOptions options;
  options.lineDirectives = true;
  if (!PreprocessorFunctionsHook->Preprocess(text, name, options))
  {
    // The preprocessor has reported why.
    return LSBadStructure;
  }

  auto *source_text = new QIStrStream;
  source_text->Init(text);
  QIPreprocessedStream in(source_text);
  LSError result = Parse(in, source, a, b);
  _name = name;
  if (in.fail()) result = in.GetError() != LSNoError ? in.GetError() : LSBadFile;
  return result;
}

LSError ParamFile::Parse(QIStream &in, IParamClassSource *source, void *a, void *b)
{
  Ref<IParamClassSource> keep(source);
  Clear();
  _evaluator.reset(EvaluatorFunctionsHook->CreateEvaluator(a, b));

  if (_evaluator) _evaluator->BeginContext();
  LSError result;
  {
    ParamTextParser parser(in, this);
    result = parser.ParseBody(*this);
  }
  if (_evaluator) _evaluator->EndContext();

  SetFile(this);
  if (keep && keep->CanUnload())
  {
    LogMessage("Strange - source %s of .cpp file can unload", keep->GetOwnerName().Data());
    keep = new ParamClassOwnerIndirectNoUnload(keep);
  }
  SetSourceAndRegister(keep);

  if (in.fail()) return LSBadFile;
  if (in.rest() > 0)
  {
    ReportWarning("Config %s: some input after EndOfFile.", _name.Data());
    return LSBadStructure;
  }
  return result;
}

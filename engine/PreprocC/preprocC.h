#pragma once
#include "engine/PreprocC/preprocSink.h"
#include "engine/PreprocC/preprocSymbols.h"
#include "engine/PreprocC/preprocTokens.h"
#include "engine/QStream/qstream.h"
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"

// Error codes of a preprocessor run (the number appears in the failure report).
enum PreprocError
{
  PPNoError = 0,
  PPCannotOpen = 1,         // a file to be read cannot be opened
  PPBadInclude = 2,         // #include without a double quote or "<", or a name not closed
  PPBadParamList = 4,       // #define parameter list not closed by ")"
  PPElseOutside = 6,        // #else or #endif outside a conditional
  PPUnknownDirective = 7,   // unknown word, or no word, after "#"
  PPEndInArguments = 8,     // end of input inside the arguments of a macro call
  PPTooManyArguments = 9,   // more arguments than parameters
  PPTooFewArguments = 10,   // fewer arguments, or no "(" after a macro with parameters
  PPNameExpected = 11,      // #ifdef, #ifndef, #undef or #define without a name
  PPUnclosedConditional = 12, // a second #else, or the end of input before #endif
  PPIncludeTooDeep = 13,    // include nesting beyond the limit (a file including itself)
  PPIncludeNameTooLong = 14, // include name longer than the token limit
  PPExpansionTooDeep = 15,  // macro expansions nested beyond the limit
  PPExpansionTooLarge = 16, // one macro expansion produced more than its limit
  PPOutputTooLarge = 17,    // the run's output grew beyond its limit
};

// Bounds that keep a hostile or broken input from exhausting the stack,
// memory or time.
struct PreprocLimits
{
  int maxIncludeDepth = 32;
  int maxExpansionDepth = 256;
  int maxExpansionBytes = 16 << 20; // output of one macro use, nested uses included
  int maxOutputBytes = 512 << 20;   // everything the run writes
};

struct PreprocDefine
{
  const char *name;
  const char *value; // null counts as empty
};

struct PreprocOptions
{
  // Pairs ending with a null name; each becomes an object-like macro before
  // the file is read. May be null.
  const PreprocDefine *defines = nullptr;
  // Write "#line" lines for the config parser.
  bool lineDirectives = false;
  PreprocLimits limits;
};

// The state of one preprocessor run.
class Preproc
{
public:
  using Symbol = PreprocSymbol;
  using MacroParam = PreprocMacroParam;
  using DefineSymb = PreprocDefineSymb;
  using MacTableList = PreprocMacTableList;

  explicit Preproc(const PreprocOptions &options);
  Preproc(const Preproc &) = delete;
  Preproc &operator=(const Preproc &) = delete;
  virtual ~Preproc();

  // The current file advances by one line.
  virtual void OnNewLine() {}
  // Reads one file completely into out: the top file and every #include.
  bool IncludeFile(QOStream &out, const char *fileName);

  int GetError() const { return _error; }
  // Where the run failed: the innermost file being read and its line; false
  // when no file was open.
  bool GetErrorSource(RString &path, int &line) const;

  void DefineMacro(const char *name, const char *body);
  bool IsDefined(const char *name) const { return _macros.Find(name) != nullptr; }
  const PreprocMacroTable &Macros() const { return _macros; }

protected:
  // The file's input (owned by the caller until CloseInclude), or null.
  virtual QIStream *OpenInclude(const char *fileName) = 0;
  virtual void CloseInclude(QIStream *stream) = 0;
  // Path and line of the file now read; false when none is open.
  virtual bool GetCurrentSource(RString &path, int &line) const;

  // Text for the run's output stream.
  void EmitOut(const char *text);
  // Starts a "#line" line on a line of its own.
  void EmitLineStart();
  // The first error of the run is kept.
  void SetError(int code);

  PreprocLimits _limits;

private:
  QOStream *_out = nullptr;
  char _lastOut = '\n';
  long long _outputBytes = 0;
  long long _expansionBytes = 0;
  int _expansionDepth = 0;
  int _expansionLine = 0; // line of the outermost macro use in progress
  int _includeDepth = 0;

  PreprocMacroTable _macros;
  MacTableList *_argChain = nullptr;
  PreprocToken _token;
  RString _fileName;
  int _error = PPNoError;

  bool _errorSourceKept = false;
  RString _errorPath;
  int _errorLine = 0;

  void KeepErrorSource();
  // All output goes here: counted against the limits.
  void Emit(PreprocSink &sink, const char *text, int length);
  void Emit(PreprocSink &sink, const char *text);

  // Token level.
  void NextToken(PreprocReader &r);
  void SkipBlanks(PreprocReader &r);
  void SkipLineComment(PreprocReader &r);
  // Newlines inside the comment go to sink (the output keeps its lines).
  void SkipBlockComment(PreprocReader &r, PreprocSink &newlines);
  // Skips the comment the current token begins and reads the next token;
  // false (nothing read) when the token begins no comment.
  bool SkipComment(PreprocReader &r, PreprocSink &newlines);

  bool Process(PreprocReader &r);
  bool DirectiveInclude(PreprocReader &r);
  bool DirectiveDefine(PreprocReader &r);
  bool DirectiveUndef(PreprocReader &r);

  // Macro expansion.
  bool ExpandIdentifier(PreprocReader &r, PreprocSink &sink);
  bool ExpandMacro(PreprocReader &r, PreprocSink &sink, DefineSymb &macro);
  // Reads one argument into text; answers whether more follow.
  bool ReadArgument(PreprocReader &r, std::string &text);
  bool ExpandBody(DefineSymb &macro, MacTableList *args, PreprocSink &sink);
};

// Preprocessor over files: resolves include names against the including
// file, keeps the include stack and writes the "#line" lines.
class FilePreprocessor : public Preproc
{
public:
  struct IncludeEntry
  {
    RString path;
    int line = 0;
  };

  explicit FilePreprocessor(const PreprocOptions &options);
  void OnNewLine() override;

  // The path of an include name as seen from the file now read.
  RString ResolveName(const char *fileName) const;

protected:
  bool _lineDirectives;
  AutoArray<IncludeEntry> _includeStack;

  QIStream *OpenInclude(const char *fileName) override;
  void CloseInclude(QIStream *stream) override;
  bool GetCurrentSource(RString &path, int &line) const override;

  // The whole text of a resolved path, or null when there is no such file.
  virtual QIStrStream *LoadSource(const RString &path);
  // Whether an include name that begins with '/' is a file of its own.
  virtual bool IsAbsoluteFile(const char *path) const;

private:
  // '#line line "path"' on a line of its own, when line directives are on.
  void EmitLineDirective(int line, const RString &path);
};

// Preprocessor over the files of a bank. Until banks exist, the bank is the
// folder its files live in; include names resolve as for files and must lie
// in that folder.
class BankPreprocessor : public FilePreprocessor
{
  RString _bank;

public:
  BankPreprocessor(const PreprocOptions &options, const char *bankFolder);

protected:
  QIStrStream *LoadSource(const RString &path) override;
  // Names lie in the bank: never a file outside it.
  bool IsAbsoluteFile(const char *) const override { return false; }
};

// Reads a whole regular file into a memory stream, '\' read as '/'; null
// when it cannot be opened.
QIStrStream *LoadPreprocSourceFile(const char *path);

// The preprocessor hook.
class PreprocessorFunctions
{
public:
  virtual ~PreprocessorFunctions() = default;
  // The base copies the file unchanged.
  virtual bool PreprocessBank(QOStream &out, const char *bankFolder, const char *fileName,
                              const PreprocOptions &options);
  virtual bool Preprocess(QOStream &out, const char *fileName, const PreprocOptions &options);
};

// Runs a FilePreprocessor (or BankPreprocessor) and reports a failure.
class CPreprocessorFunctions : public PreprocessorFunctions
{
public:
  bool PreprocessBank(QOStream &out, const char *bankFolder, const char *fileName,
                      const PreprocOptions &options) override;
  bool Preprocess(QOStream &out, const char *fileName, const PreprocOptions &options) override;
};

extern PreprocessorFunctions *PreprocessorFunctionsHook;

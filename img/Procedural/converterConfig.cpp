#include "img/Procedural/converterConfig.h"
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramBaseLookupMemo.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/PreprocC/preprocC.h"
#include "essentials/appFrame.h"
#include "img/Procedural/pictureScript.h"
#include "img/Picture/textureHints.h"
#include "platform/registry.h"
#include <cstdarg>
#include <cstdio>
#include <string>

const char *const ConverterConfigKeyDisplay = "HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel";
const char *const ConverterConfigKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel";

RString GetConverterConfigPath(RString &text)
{
  text = ConverterConfigKeyDisplay;
  std::string value;
  // The log says where the entry was looked for.
  if (!ReadMachineRegistryValue(ConverterConfigKeyPath, "configPath", value) || value.empty())
  {
    LogMessage("No configPath under [%s] in the machine registry %s", ConverterConfigKeyPath,
               MachineRegistryPath().c_str());
    return RString();
  }
  // The value and its NUL must fit the buffer the path is read into.
  if (value.size() + 1 > static_cast<size_t>(ConverterConfigPathBytes))
  {
    LogMessage("The configPath under [%s] in the machine registry %s is %d bytes or longer", ConverterConfigKeyPath,
               MachineRegistryPath().c_str(), ConverterConfigPathBytes);
    return RString();
  }
  return RString(value.c_str()); // up to the first NUL
}

bool LoadTextureHints(const ParamEntryHandle &root)
{
  RegisterPictureScript();
  // Items often inherit from the one before: each chain is walked once.
  ParamBaseLookupMemo memo;
  ParamArchiveLoadEntry ar(new ParamClassEntry(root), nullptr);
  if (ar.Serialize("textureHints", TextureHintsList, 0) != 0)
    ParamArchive::ReportStatementError("ar.Serialize(\"textureHints\",TextureHintsList,0)");
  return true;
}

namespace
{
// Keeps the text of every line logged while it lives and passes each line on
// to the hook that was installed before.
class KeptLogLines : public AppFrameFunctions
{
  AppFrameFunctions *_previous;
  std::string &_lines;

  void Keep(const char *format, va_list args)
  {
    char line[512] = {};
    va_list copy;
    va_copy(copy, args);
    vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    AppendToBuffer512(line, "\n");
    _lines += line;
  }

public:
  explicit KeptLogLines(std::string &lines) : _previous(AppFrameFunctionsHook), _lines(lines)
  {
    AppFrameFunctionsHook = this;
  }
  ~KeptLogLines() override { AppFrameFunctionsHook = _previous; }
  KeptLogLines(const KeptLogLines &) = delete;
  KeptLogLines &operator=(const KeptLogLines &) = delete;

  void LogMessage(const char *f, va_list a) override { Keep(f, a); _previous->LogMessage(f, a); }
  void LogError(const char *f, va_list a) override { Keep(f, a); _previous->LogError(f, a); }
  void ReportFailure(const char *f, va_list a) override { Keep(f, a); _previous->ReportFailure(f, a); }
  void LogMessageAlt(const char *f, va_list a) override { Keep(f, a); _previous->LogMessageAlt(f, a); }
  void ReportWarning(const char *f, va_list a) override { Keep(f, a); _previous->ReportWarning(f, a); }
  void ReportErrorCode(LSError code, const char *f, va_list a) override
  {
    Keep(f, a);
    _previous->ReportErrorCode(code, f, a);
  }
  void ReportErrorAlt(const char *f, va_list a) override { Keep(f, a); _previous->ReportErrorAlt(f, a); }
  void ShowMessage(int *handle, int flags, int duration, const char *text) override
  {
    _previous->ShowMessage(handle, flags, duration, text);
  }
  int TickCount() override { return _previous->TickCount(); }
};

// Tells, while it lives, whether the preprocessor ran and accepted the file.
class PreprocessorWatch : public PreprocessorFunctions
{
  PreprocessorFunctions *_previous;

public:
  bool accepted = false;

  PreprocessorWatch() : _previous(PreprocessorFunctionsHook) { PreprocessorFunctionsHook = this; }
  ~PreprocessorWatch() override { PreprocessorFunctionsHook = _previous; }
  PreprocessorWatch(const PreprocessorWatch &) = delete;
  PreprocessorWatch &operator=(const PreprocessorWatch &) = delete;

  bool PreprocessBank(QOStream &out, const char *bankFolder, const char *fileName,
                      const PreprocOptions &options) override
  {
    return accepted = _previous->PreprocessBank(out, bankFolder, fileName, options);
  }
  bool Preprocess(QOStream &out, const char *fileName, const PreprocOptions &options) override
  {
    return accepted = _previous->Preprocess(out, fileName, options);
  }
};
} // namespace

ConverterConfigResult LoadConverterConfig(RString &text, RString *parseMessages)
{
  ParamFile file;
  RString path = GetConverterConfigPath(text);
  if (path.IsEmpty()) return CCRNoRegistry;
  text = path;
  // The preprocessor and the parser log their own messages; they are kept
  // for the caller too, for a config that fails to parse.
  std::string messages;
  LSError parsed;
  bool preprocessed;
  {
    KeptLogLines keep(messages);
    PreprocessorWatch watch;
    parsed = file.Parse(path.Data());
    preprocessed = watch.accepted;
  }
  // A file that cannot be read or that the preprocessor refuses, and a file
  // without entries, is as good as missing.
  if (!preprocessed || (parsed == LSNoError && file.GetEntryCount() == 0)) return CCRNoFile;
  // A syntax error drops the rest of the config: it is not used at all.
  if (parsed != LSNoError)
  {
    if (parseMessages) *parseMessages = RString(messages.c_str());
    return CCRBad;
  }

  int version;
  {
    ParamEntryHandle entry = file.GetEntryByName("convertVersion");
    version = entry->ToInt();
  }
  bool loaded;
  {
    ParamEntryHandle root(&file, &file);
    loaded = LoadTextureHints(root);
  }
  if (!loaded) return CCRBad;
  return version > ConverterConfigVersion ? CCRTooNew : CCROk;
}

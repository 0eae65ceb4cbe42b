// Preprocessing of files: include names, the include stack, "#line" lines.
#include "engine/PreprocC/preprocC.h"
#include "engine/QStream/fileServer.h"
#include "engine/QStream/utf8.h"
#include "essentials/appFrame.h"
#include <string>

namespace
{
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
} // namespace

QIStrStream *LoadPreprocSourceFile(const char *path)
{
  std::string osPath(path);
  for (char &c : osPath)
    if (c == '\\') c = '/';
  QIFStream file;
  file.Open(osPath.c_str());
  if (file.fail()) return nullptr;
  // The file is read whole into memory.
  file.PreReadSequential(file.GetDataSize());
  QOStrStream whole;
  file.CopyTo(whole);
  QIStrStream *text = new QIStrStream;
  text->Init(whole);
  return text;
}

FilePreprocessor::FilePreprocessor(const PreprocOptions &options)
  : Preproc(options), _lineDirectives(options.lineDirectives)
{
}

void FilePreprocessor::OnNewLine()
{
  if (!_includeStack.IsEmpty()) ++_includeStack.Last().line;
}

bool FilePreprocessor::GetCurrentSource(RString &path, int &line) const
{
  if (_includeStack.IsEmpty()) return false;
  path = _includeStack.Last().path;
  line = _includeStack.Last().line;
  return true;
}

// '/' and '\' separate folders alike. The top file is taken as given; an
// include name is relative to the including file's folder, except that one
// leading separator makes it relative to the working folder and two leading
// separators take it as it is. A name that begins with one '/' and names an
// existing file is that file (an absolute path of this system); names that
// name none keep the working-folder rule, so older configs still work.
RString FilePreprocessor::ResolveName(const char *fileName) const
{
  if (!fileName[0])
  {
    ReportAssertionFailed("PreprocC/preprocC", 42, "filename.GetLength() > 0");
    return RString();
  }
  if (_includeStack.IsEmpty()) return RString(fileName);
  if (IsSeparator(fileName[0]))
  {
    if (IsSeparator(fileName[1])) return RString(fileName);
    if (fileName[0] == '/' && IsAbsoluteFile(fileName)) return RString(fileName);
    return RString(fileName + 1);
  }
  const char *current = _includeStack.Last().path;
  int folder = 0;
  for (int i = 0; current[i]; ++i)
    if (IsSeparator(current[i])) folder = i + 1;
  return RString(current, folder) + RString(fileName);
}

bool FilePreprocessor::IsAbsoluteFile(const char *path) const { return PlainFileExists(path); }

QIStrStream *FilePreprocessor::LoadSource(const RString &path) { return LoadPreprocSourceFile(path); }

void FilePreprocessor::EmitLineDirective(int line, const RString &path)
{
  if (!_lineDirectives) return;
  EmitLineStart();
  EmitOut(Format("#line %d \"", line));
  EmitOut(path);
  EmitOut("\"\n");
}

QIStream *FilePreprocessor::OpenInclude(const char *fileName)
{
  RString path = ResolveName(fileName);
  QIStrStream *raw = path.IsEmpty() ? nullptr : LoadSource(path);
  if (!raw)
  {
    ReportWarning("Include file %s not found.", path.Data());
    return nullptr;
  }
  IncludeEntry entry;
  entry.path = path;
  _includeStack.Add(entry);
  QIStrStream *text = ConvertToUtf8(*raw, nullptr);
  if (text != raw) delete raw;
  EmitLineDirective(1, path);
  return text;
}

void FilePreprocessor::CloseInclude(QIStream *stream)
{
  delete stream;
  if (_includeStack.IsEmpty()) return;
  int n = _includeStack.Size();
  if (n >= 2) EmitLineDirective(_includeStack[n - 2].line, _includeStack[n - 2].path);
  _includeStack.Delete(n - 1);
}

BankPreprocessor::BankPreprocessor(const PreprocOptions &options, const char *bankFolder)
  : FilePreprocessor(options), _bank(bankFolder)
{
}

QIStrStream *BankPreprocessor::LoadSource(const RString &path)
{
  // Only names inside the bank: no parent folders, no absolute paths.
  const char *p = path;
  if (IsSeparator(p[0])) return nullptr;
  for (const char *s = p; *s; ++s)
  {
    bool start = s == p || IsSeparator(s[-1]);
    if (start && s[0] == '.' && s[1] == '.' && (!s[2] || IsSeparator(s[2]))) return nullptr;
  }
  RString full = _bank;
  if (!full.IsEmpty() && !IsSeparator(full.Data()[full.GetLength() - 1])) full = full + RString("/");
  return LoadPreprocSourceFile(full + path);
}

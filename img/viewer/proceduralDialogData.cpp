/*
 * Holds the logic behind the generator and filter dialogs: defaults for missing values, loading
 * and saving a filter script, checking a typed size and converting script text for editing.
 * EditText and ScriptFromEditText are a pair: the first turns CR LF line ends into plain newlines,
 * the second puts the carriage returns back.
 */
#include "img/viewer/proceduralDialogData.h"
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include "engine/QStream/qfstream.h"
#include "img/viewer/documentPath.h"

void ProcedTexData::OnInitDialog()
{
  if (script.IsEmpty()) script = DefaultGeneratorScript;
  if (width < MinGeneratorSize) width = DefaultGeneratorSize;
  if (height < MinGeneratorSize) height = DefaultGeneratorSize;
}

void ProcedFilterData::OnInitDialog()
{
  if (script.IsEmpty()) script = DefaultFilterScript;
}

std::string ProcedFilterData::PromptFolder() const
{
  return scriptFile.empty() ? textureFolder : FolderPart(scriptFile);
}

// The script changes only once the whole file has been read, so a failed load keeps the old one.
bool ProcedFilterData::Load(const char *path)
{
  QIFStream in;
  in.Open(path);
  if (in.fail()) return false;
  int size = in.GetDataSize();
  std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0 && in.Read(bytes.data(), size) != size) return false;
  if (in.fail()) return false;
  script = RString(bytes.data(), size);
  return true;
}

bool ProcedFilterData::Save(const char *path) const
{
  QOFStream out(path);
  out.Write(script.Data(), script.GetLength());
  out.Close();
  return !out.IsError();
}

bool ExchangeGeneratorSize(const std::string &text, int &value, std::string &message)
{
  // A whole number, optionally signed, with blanks around it.
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  std::string number = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
  // Index of the first digit. A sign alone, such as "-", has nothing after it and is refused.
  size_t digits = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
  bool whole = number.size() > digits;
  for (size_t i = digits; i < number.size(); ++i)
    if (!isdigit(static_cast<unsigned char>(number[i]))) whole = false;
  if (!whole)
  {
    message = "Please enter an integer.";
    return false;
  }
  // strtoll sets errno on overflow but does not clear it, so a stale ERANGE would refuse a good
  // number.
  errno = 0;
  long long parsed = strtoll(number.c_str(), nullptr, 10);
  if (errno == ERANGE || parsed < MinGeneratorSize || parsed > MaxGeneratorSize)
  {
    message = "Please enter an integer between " + std::to_string(MinGeneratorSize) + " and " +
              std::to_string(MaxGeneratorSize) + ".";
    return false;
  }
  value = static_cast<int>(parsed);
  return true;
}

std::string EditText(const RString &script)
{
  std::string text;
  const char *s = script.Data();
  // Only a carriage return right before a newline is dropped; a lone one stays.
  for (int i = 0, n = script.GetLength(); i < n; ++i)
    if (!(s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')) text += s[i];
  return text;
}

RString ScriptFromEditText(const std::string &text, const RString &stored)
{
  // Unedited text gives back the stored script itself. Otherwise a script with bare newlines, such
  // as "a\nb", would turn into "a\r\nb" without any edit.
  if (text == EditText(stored)) return stored;
  std::string script;
  for (char c : text)
  {
    if (c == '\n') script += '\r';
    script += c;
  }
  return RString(script.c_str(), static_cast<int>(script.size()));
}

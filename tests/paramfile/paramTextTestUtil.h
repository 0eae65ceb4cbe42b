#pragma once
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramValue.h"
#include "engine/QStream/qstream.h"
#include "essentials/appFrame.h"
#include "tests/support/testSupport.h"

// Helpers of the config text tests (a namespace of their own, so that they
// never meet the binarized tests' helpers of the same names).
namespace paramtext
{
// Records every log line with the kind of call that wrote it:
// "W:" ReportWarning, "E:" LogError, "M:" LogMessage, "F:" ReportFailure.
class KindLog : public AppFrameFunctions
{
  AppFrameFunctions *_saved;

  void Add(const char *kind, const char *format, va_list args)
  {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    lines.push_back(std::string(kind) + text);
  }

public:
  std::vector<std::string> lines;
  KindLog() : _saved(AppFrameFunctionsHook) { AppFrameFunctionsHook = this; }
  ~KindLog() override { AppFrameFunctionsHook = _saved; }
  void LogMessage(const char *format, va_list args) override { Add("M:", format, args); }
  void LogError(const char *format, va_list args) override { Add("E:", format, args); }
  void ReportFailure(const char *format, va_list args) override { Add("F:", format, args); }
  void ReportWarning(const char *format, va_list args) override { Add("W:", format, args); }
  void ReportErrorCode(LSError, const char *format, va_list args) override { Add("C:", format, args); }
  std::string Joined() const
  {
    std::string all;
    for (const std::string &line : lines) all += line + "\n";
    return all;
  }
};

// The text of a float for dumps: the shortest form that reads back.
inline std::string DumpFloat(float f)
{
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, f).ptr);
}

inline std::string DumpItems(const ParamRawArray &items);

inline std::string DumpItem(const IParamArrayValue &item)
{
  if (item.IsArrayValue()) return DumpItems(static_cast<const ParamArrayValueArray &>(item));
  if (item.IsExpression()) return "@\"" + std::string(item.GetValueRaw().Data()) + "\"";
  if (item.IsTextValue()) return "\"" + std::string(item.GetValueRaw().Data()) + "\"";
  if (item.IsFloatValue()) return "f" + DumpFloat(item.GetFloat());
  if (item.IsIntValue()) return "i" + std::to_string(item.GetInt());
  return "?";
}

inline std::string DumpItems(const ParamRawArray &items)
{
  std::string text = "{";
  for (int i = 0; i < items.ItemCount(); ++i) text += (i ? "," : "") + DumpItem(items.ItemAt(i));
  return text + "}";
}

inline std::string DumpEntries(const ParamClass &cls);

// One entry: x=i5, x=f0.5, x="s", x=@"e", a[]={...}, decl A, delete A,
// class A:B[access]{members} (the access mode only when set).
inline std::string DumpEntry(const ParamEntry &entry)
{
  std::string name = entry.GetName().Data();
  const ParamClass *cls = entry.GetLoadedClassInterface();
  if (entry.IsDelete()) return "delete " + name;
  if (cls && !entry.IsDefined()) return "decl " + name;
  if (cls)
  {
    std::string text = "class " + name;
    if (cls->GetBaseClass()) text += ":" + std::string(cls->GetBaseClass()->GetName().Data());
    if (cls->GetAccessMode() != PADefault) text += "[" + std::to_string(cls->GetAccessMode()) + "]";
    return text + "{" + DumpEntries(*cls) + "}";
  }
  if (entry.IsArray()) return name + "[]=" + DumpItems(static_cast<const ParamArray &>(entry));
  if (entry.IsExpression()) return name + "=@\"" + entry.GetValueRaw().Data() + "\"";
  if (entry.IsTextValue()) return name + "=\"" + entry.GetValueRaw().Data() + "\"";
  if (entry.IsFloatValue()) return name + "=f" + DumpFloat(entry.GetFloat());
  if (entry.IsIntValue()) return name + "=i" + std::to_string(entry.GetInt());
  return name + "=?";
}

inline std::string DumpEntries(const ParamClass &cls)
{
  std::string text;
  for (int i = 0; i < cls.EntryCountRaw(); ++i) text += (i ? " " : "") + DumpEntry(*cls.EntryAt(i));
  return text;
}

// Parses text as preprocessor output (line counting and #line included).
inline LSError ParseTextInto(ParamFile &file, const std::string &text)
{
  auto *source = new QIStrStream(text.data(), static_cast<int>(text.size()));
  QIPreprocessedStream in(source);
  return file.Parse(in);
}

inline std::string SaveToText(const ParamEntry &entry, int indent = 0, const char *eol = "\n")
{
  QOStrStream out;
  entry.Save(out, indent, eol);
  return std::string(out.str(), static_cast<size_t>(out.pcount()));
}
} // namespace paramtext
using namespace paramtext;

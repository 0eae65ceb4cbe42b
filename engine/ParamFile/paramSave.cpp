// Writer helpers: quoting, float text and the checks that keep the written
// text readable.
#include "engine/ParamFile/paramSave.h"
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramClass.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/appFrame.h"
#include <charconv>
#include <cmath>
#include <cstring>

// Turns names, numbers and strings into text that the config parser reads back unchanged, and
// checks a class tree for what has no such text. The output helpers append to the stream and keep
// no state. The two checks only read and report through the log: one looks at a single entry just
// before it is written, the other walks a tree ahead of writing. Both go on to the end of what
// they cover and answer false at the end.
void ParamSaveText(QOStream &out, const char *text) { out.Write(text, static_cast<int>(strlen(text))); }

void ParamSaveIndent(QOStream &out, int indent)
{
  for (int i = 0; i < indent; ++i) out.Put('\t');
}

void SaveQuotedText(QOStream &out, const char *text)
{
  // A text of a"b, a line feed and c comes out as "a""b" \n "c", which ReadWord joins again into
  // one word.
  out.Put('"');
  for (const char *c = text; *c; ++c)
  {
    if (*c == '"')
    {
      out.Put('"');
      out.Put('"');
    }
    else if (*c == '\n') ParamSaveText(out, "\" \\n \"");
    else if (*c != '\r') out.Put(*c);
  }
  out.Put('"');
}

// --- floats

static bool ReadsBackAs(const char *text, float value)
{
  // Compares bytes, not values, so that -0.0 and 0.0 count as different.
  bool ok;
  float back = ScanFloat(text, ok);
  return ok && memcmp(&back, &value, sizeof value) == 0;
}

// A text of only digits (and a sign) would read back as an int.
static void MarkAsFloat(char *text, char *&end)
{
  // A point, an exponent or any other character already marks the text as a float; "2" becomes
  // "2.0" and "-0" becomes "-0.0", while "1e-09" stays.
  for (const char *c = text; c < end; ++c)
    if (!IsAsciiDigit(static_cast<unsigned char>(*c)) && *c != '-') return;
  *end++ = '.';
  *end++ = '0';
}

RString ParamFloatText(float value)
{
  if (std::isnan(value)) return RString("0.0");
  // Beyond the float range: the parser's conversion overflows to infinity.
  if (std::isinf(value)) return RString(value > 0 ? "1e39" : "-1e39");
  // The conversions get 60 of the 64 bytes, which leaves room for the ".0" of MarkAsFloat and the
  // closing zero.
  char text[64];
  char *end = std::to_chars(text, text + 60, value).ptr;
  MarkAsFloat(text, end);
  *end = 0;
  if (ReadsBackAs(text, value)) return RString(text);
  // The parser reads through a double; should the shortest float text ever
  // round differently on that way, the exact double text always reads back.
  end = std::to_chars(text, text + 60, static_cast<double>(value)).ptr;
  MarkAsFloat(text, end);
  *end = 0;
  return RString(text);
}

// --- names

bool ParamNameWritable(const char *name, bool isClass)
{
  for (const char *c = name; *c; ++c)
    if (!IsAsciiAlnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
  // A class name follows the word "class" and is read as a plain identifier, so even "enum" reads
  // back there. A value or array name opens its statement, where ParseBody would take such a word
  // as a keyword.
  if (isClass) return true;
  static const char *const keywords[] = {"class", "delete", "enum", "__EXEC"};
  for (const char *keyword : keywords)
    if (strcmp(name, keyword) == 0) return false;
  return true;
}

bool ParamSaveCheckName(const ParamClass &owner, const ParamEntry &entry)
{
  const char *name = entry.GetName().Data();
  if (!ParamNameWritable(name, entry.IsClass()))
  {
    LogError("Config: '%s' cannot be written - the name is not an identifier", owner.GetContext(name).Data());
    return false;
  }
  // The base is written by name after the colon, so it needs a readable name as much as the entry
  // does. Entries without a class interface have no base to check.
  const ParamClass *cls = entry.GetLoadedClassInterface();
  const ParamClass *base = cls ? cls->GetBaseClass() : nullptr;
  if (base && (base->GetName().IsEmpty() || !ParamNameWritable(base->GetName().Data(), true)))
  {
    LogError("Config: '%s' cannot be written - the name of its base is not an identifier",
             owner.GetContext(name).Data());
    return false;
  }
  return true;
}

static bool ItemsHaveText(const ParamRawArray &items, const ParamClass &owner, const char *name)
{
  bool ok = true;
  for (const Ref<IParamArrayValue> &item : items.Items())
  {
    // The recursive call stands before "&& ok", so a nested array is still searched after an
    // earlier item has failed.
    if (item->IsArrayValue())
      ok = ItemsHaveText(*static_cast<const ParamArrayValueArray *>(item.GetRef()), owner, name) && ok;
    else if (item->IsFloatValue() && std::isnan(item->GetFloat()))
    {
      LogError("Config: '%s' cannot be written - an item is not a number", owner.GetContext(name).Data());
      ok = false;
    }
  }
  return ok;
}

bool ParamSaveCheckTree(const ParamClass &cls)
{
  bool ok = true;
  // The tree is const for the caller, but loading a placeholder changes it.
  ParamClass &loaded = const_cast<ParamClass &>(cls);
  for (int i = 0; i < cls.EntryCountRaw(); ++i)
  {
    // Must come before EntryAt, so that the checks see the loaded entry.
    loaded.LoadPlaceholder(i);
    const ParamEntry *entry = cls.EntryAt(i);
    const char *name = entry->GetName().Data();
    if (!ParamSaveCheckName(cls, *entry)) ok = false;
    if (entry->IsFloatValue() && std::isnan(entry->GetFloat()))
    {
      LogError("Config: '%s' cannot be written - the value is not a number", cls.GetContext(name).Data());
      ok = false;
    }
    if (entry->IsArray()) ok = ItemsHaveText(*static_cast<const ParamArray *>(entry), cls, name) && ok;
    if (const ParamClass *member = entry->GetLoadedClassInterface()) ok = ParamSaveCheckTree(*member) && ok;
  }
  return ok;
}

// The config text form of every entry and item kind.
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramSave.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/Strings/numberScan.h"

// Writes a class tree as config text that ParamTextParser reads back. ParamFile and ParamClass
// pass their entries in order through SaveEntries, and each entry writes its own statement, down
// to the raw values that print a single string, expression or number. Indentation and the line
// ending are handed down from the caller, so nested levels only add to the indent.
void ParamRawValue::SaveText(QOStream &out) const { SaveQuotedText(out, _value.Data()); }

void ParamRawValueExpression::SaveText(QOStream &out) const
{
  // The '@' stands outside the quotes; the parser tests for it before it reads the word, and this
  // alone tells an expression from a string. The text itself is written unevaluated.
  out.Put('@');
  SaveQuotedText(out, _value.Data());
}

void ParamRawValueFloat::SaveText(QOStream &out) const { ParamSaveText(out, ParamFloatText(_value).Data()); }

void ParamRawValueInt::SaveText(QOStream &out) const { ParamSaveText(out, Format("%d", _value).Data()); }

void ParamRawArray::Save(QOStream &out, int indent, const char *eol) const
{
  // One line when every item is a number (its value as read, so an
  // expression that evaluates to a number counts as one).
  bool oneLine = true;
  // The test uses the value as read, but each item is still written in its own form: a string item
  // that passes it keeps its quotes. An empty array passes too and becomes "{}".
  for (const Ref<IParamArrayValue> &item : _items)
    if (item->IsArrayValue() || !IsWholeDecimal(item->GetValue().Data()))
    {
      oneLine = false;
      break;
    }
  int count = _items.Size();
  if (oneLine)
  {
    out.Put('{');
    for (int i = 0; i < count; ++i)
    {
      if (i > 0) out.Put(',');
      _items[i]->Save(out, indent, eol);
    }
    out.Put('}');
    return;
  }
  ParamSaveText(out, eol);
  ParamSaveIndent(out, indent);
  out.Put('{');
  for (int i = 0; i < count; ++i)
  {
    ParamSaveText(out, eol);
    ParamSaveIndent(out, indent + 1);
    _items[i]->Save(out, indent, eol);
    // No comma follows the last item.
    if (i + 1 < count) out.Put(',');
  }
  ParamSaveText(out, eol);
  ParamSaveIndent(out, indent);
  out.Put('}');
}

void ParamArray::Save(QOStream &out, int indent, const char *eol) const
{
  ParamSaveIndent(out, indent);
  ParamSaveText(out, _name.Data());
  ParamSaveText(out, "[]=");
  // The array part starts with its own line break when it needs several lines, so nothing is
  // written after the '='.
  ParamRawArray::Save(out, indent, eol);
  out.Put(';');
  ParamSaveText(out, eol);
}

// Entries in order; a placeholder is loaded first. An entry whose name would
// not read back is left out (and reported).
static void SaveEntries(const ParamClass &cls, QOStream &out, int indent, const char *eol)
{
  ParamClass &loaded = const_cast<ParamClass &>(cls);
  for (int i = 0; i < cls.EntryCountRaw(); ++i)
  {
    // Loads before EntryAt fetches the pointer, so Save works on the loaded entry.
    loaded.LoadPlaceholder(i);
    const ParamEntry *entry = cls.EntryAt(i);
    if (ParamSaveCheckName(cls, *entry)) entry->Save(out, indent, eol);
  }
}

// The base is written by name only and is looked up again on reading. Writing the entries in their
// stored order keeps a base ahead of the siblings that derive from it.
void ParamClass::Save(QOStream &out, int indent, const char *eol) const
{
  ParamSaveIndent(out, indent);
  ParamSaveText(out, "class ");
  ParamSaveText(out, _name.Data());
  if (_base)
  {
    ParamSaveText(out, ": ");
    ParamSaveText(out, _base->GetName().Data());
  }
  ParamSaveText(out, eol);
  ParamSaveIndent(out, indent);
  out.Put('{');
  ParamSaveText(out, eol);
  SaveEntries(*this, out, indent + 1, eol);
  ParamSaveIndent(out, indent);
  // The parser skips semicolons after a '}', so this one does not start an empty statement.
  ParamSaveText(out, "};");
  ParamSaveText(out, eol);
}

// "keyword name;" on a line of its own.
static void SaveNameStatement(QOStream &out, int indent, const char *keyword, const RStringB &name, const char *eol)
{
  ParamSaveIndent(out, indent);
  ParamSaveText(out, keyword);
  ParamSaveText(out, name.Data());
  out.Put(';');
  ParamSaveText(out, eol);
}

void ParamClassDecl::Save(QOStream &out, int indent, const char *eol) const
{
  SaveNameStatement(out, indent, "class ", _name, eol);
}

void ParamClassDelete::Save(QOStream &out, int indent, const char *eol) const
{
  SaveNameStatement(out, indent, "delete ", _name, eol);
}

// The root has no header and no braces: its entries start at the given indent, and the end of the
// text closes it.
void ParamFile::Save(QOStream &out, int indent, const char *eol) const { SaveEntries(*this, out, indent, eol); }

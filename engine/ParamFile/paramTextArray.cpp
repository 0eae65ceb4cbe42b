// Config text: brace-enclosed array items.
#include "engine/ParamFile/paramNesting.h"
#include "engine/ParamFile/paramTextParser.h"
#include "essentials/Strings/numberScan.h"

// Reads brace-enclosed lists into an item array, recursing for lists inside lists. Entry is
// through ParseNested, which counts the open levels in the counter shared with classes and lowers
// it on failure as well; ParseArray then loops over items and separators. With the limit at 256,
// level 256 is still read and the next one is refused.
LSError ParamTextParser::ParseNested(ParamRawArray &items)
{
  if (_depth >= ParamMaxNesting)
  {
    SourceWarning("Config: Arrays nested too deeply");
    return LSBadStructure;
  }
  ++_depth;
  LSError result = ParseArray(items);
  --_depth;
  return result;
}

IParamArrayValue *ParamTextParser::MakeItem(const std::string &text)
{
  // The evaluated text is classified like a written one: "5" gives an int, "5.0" a float and "abc"
  // a string. The int scan comes first, since a float scan could take whole numbers too.
  RString word = EvaluatedWord(text);
  bool ok;
  int i = ScanInt(word, ok);
  if (ok) return new ParamArrayValueInt(i);
  float f = ScanFloat(word, ok);
  if (ok) return new ParamArrayValueFloat(f);
  return new ParamArrayValueString(word);
}

LSError ParamTextParser::ParseArray(ParamRawArray &items)
{
  int c = SkipBlanks();
  if (c != '{')
  {
    SourceWarning("Config: '%c' encountered instead of '{'", Shown(c));
    return LSBadStructure;
  }
  for (;;)
  {
    c = SkipBlanks();
    // Only a look ahead: the nested call expects to read the '{' itself.
    Unget(c);
    int d;
    if (c == '{')
    {
      // The Ref frees the half-read list when the parse returns early.
      Ref<ParamArrayValueArray> nested(new ParamArrayValueArray);
      LSError result = ParseNested(*nested);
      if (result != LSNoError) return result;
      items.AppendItem(nested.GetRef());
      d = Get();
    }
    else if (c == '#')
    {
      Get();
      if (ParseLineDirective()) continue;
      SourceWarning("Config: Wrong # directive");
      return LSBadStructure;
    }
    else
    {
      int f = SkipBlanks();
      bool expression = f == '@';
      if (!expression) Unget(f);
      bool quoted;
      ReadWord(_word, &quoted, ",;}");
      if (_unterminated) return LSBadStructure;
      // This is the terminator that ReadWord put back. "{}" therefore gives no item, and "{1,}"
      // gives one.
      d = Get();
      // A ',' or ';' always ends an item; before '}' only a word counts (a
      // quoted one even when empty, so that "" and @"" read back).
      if (d == ',' || d == ';' || quoted || !_word.empty())
      {
        if (expression) items.AppendItem(new ParamArrayValueExpression(RString(_word.c_str())));
        else if (quoted) items.AppendItem(new ParamArrayValueString(RString(_word.c_str())));
        else items.AppendItem(MakeItem(_word));
      }
    }
    if (d == EndOfInput)
    {
      SourceWarning("EOF encountered.");
      return LSBadStructure;
    }
    // Blanks may stand between a nested list's '}' and the next separator.
    d = SkipBlanksFrom(d);
    if (d == ',' || d == ';') continue;
    if (d == '}')
    {
      Unget(SkipBlanks());
      items.Items().Compact();
      return LSNoError;
    }
    SourceWarning("Config: '%c' encountered instead of ','", Shown(d));
    return LSBadStructure;
  }
}

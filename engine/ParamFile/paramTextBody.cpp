// Config text: class bodies and the statements in them.
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramNesting.h"
#include "engine/ParamFile/paramTextParser.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/Strings/numberScan.h"
#include "essentials/mathRound.h"
#include <cstring>

// Reads class bodies from config text and builds the tree of entries. The loop in ParseBody takes
// the first identifier of each statement and hands over to one method per kind; classes come back
// to ParseBody for their own body. Finished entries go through AddMember, which takes ownership
// and settles duplicates. The word buffer is shared by all of them, so a name must be copied out
// before the next word is read. A failing statement ends the whole parse, but entries already
// added to the outermost class stay there.
LSError ParamClass::ParseBody(QIStream &in, ParamFile *file)
{
  ParamTextParser parser(in, file);
  return parser.ParseBody(*this);
}

LSError ParamTextParser::ParseBody(ParamClass &cls)
{
  ParamReadIndex index(cls);
  for (;;)
  {
    int c = SkipBlanks();
    // Tested before the end of input, so that a failed read is not taken for a complete file.
    if (_in.fail())
    {
      SourceWarning("%s: File read error", cls.GetContext().Data());
      return LSBadFile;
    }
    if (c == EndOfInput)
    {
      // Without a file no class is the root, and the end of input is then an error for every body.
      if (&cls == static_cast<ParamClass *>(_file)) return LSNoError;
      SourceWarning("%s: Missing '}'", cls.GetContext().Data());
      return LSBadStructure;
    }
    if (c == '#')
    {
      if (ParseLineDirective()) continue;
      SourceWarning("%s: Wrong # directive", cls.GetContext().Data());
      return LSBadStructure;
    }
    if (c == '}')
    {
      SkipBlanksAndSemicolons();
      cls.Compact();
      // A '}' at the file's top level ends the parse; what follows it is
      // reported by the file as unread input.
      if (&cls != static_cast<ParamClass *>(_file)) cls.InheritAccess();
      return LSNoError;
    }
    Unget(c);
    // The whole identifier is compared, so "classes" is an ordinary member name. ParseMember
    // expects the name still in _word.
    ReadIdentifier(_word);
    LSError result;
    if (_word == "delete") result = ParseDelete(cls);
    else if (_word == "class") result = ParseClass(cls);
    else if (_word == "enum") result = ParseEnum(cls);
    else if (_word == "__EXEC") result = ParseExecute(cls);
    else result = ParseMember(cls);
    if (result != LSNoError) return result;
    index.IndexIfLarge();
  }
}

// The deletion is stored as an entry of its own; nothing is removed from cls here.
LSError ParamTextParser::ParseDelete(ParamClass &cls)
{
  ReadIdentifier(_word);
  RStringB name(_word.c_str());
  int c = SkipBlanks();
  if (c != ';')
  {
    SourceWarning("%s: '%c' encountered instead of ';'", cls.GetContext().Data(), Shown(c));
    return LSBadStructure;
  }
  auto *deletion = new ParamClassDelete(name);
  deletion->SetParent(&cls);
  AddMember(cls, deletion);
  return LSNoError;
}

LSError ParamTextParser::ParseClass(ParamClass &cls)
{
  ReadIdentifier(_word);
  // Copied now, because the base name is read into the same buffer.
  RStringB name(_word.c_str());
  int c = SkipBlanks();
  if (c == ';')
  {
    auto *declaration = new ParamClassDecl(name);
    declaration->SetParent(&cls);
    AddMember(cls, declaration);
    return LSNoError;
  }
  // Owned by this method until AddMember; each failing path has to dispose of it. The parent is
  // set at once, so that messages and InheritAccess can go outwards while the body is read.
  auto *defined = new ParamClass(name);
  defined->SetParent(&cls);
  if (c == ':')
  {
    ReadIdentifier(_word);
    // The base must already be readable from cls, so a class defined further down cannot serve as
    // one.
    ParamEntryHandle found = cls.Lookup(_word.c_str(), true, true);
    if (!found)
    {
      SourceWarning("%s: Undefined base class '%s'", cls.GetContext(name).Data(), _word.c_str());
      ParamClass::DisposeEntry(defined);
      return LSBadStructure;
    }
    ParamClass *base = found->GetClassInterface();
    if (!base)
    {
      SourceWarning("%s: '%s' is not class", cls.GetContext(name).Data(), _word.c_str());
      ParamClass::DisposeEntry(defined);
      return LSBadStructure;
    }
    defined->SetBase(base);
    // ReadIdentifier left the character after the base name unread.
    c = Get();
  }
  c = SkipBlanksFrom(c);
  if (c != '{')
  {
    SourceWarning("%s: '%c' encountered instead of '{'", cls.GetContext().Data(), Shown(c));
    ParamClass::DisposeEntry(defined);
    return LSBadStructure;
  }
  if (_depth >= ParamMaxNesting)
  {
    SourceWarning("%s: Classes nested too deeply", cls.GetContext(name).Data());
    ParamClass::DisposeEntry(defined);
    return LSBadStructure;
  }
  ++_depth;
  // On failure the members read so far are dropped together with the class. It joins cls only once
  // its '}' has been reached.
  LSError result = ParseBody(*defined);
  --_depth;
  if (result != LSNoError)
  {
    ParamClass::DisposeEntry(defined);
    return result;
  }
  AddMember(cls, defined);
  return LSNoError;
}

LSError ParamTextParser::ParseEnum(ParamClass &cls)
{
  ReadIdentifier(_word); // the enum's own name means nothing
  int c = SkipBlanks();
  if (c != '{')
  {
    SourceWarning("%s: '%c' encountered instead of '{'", cls.GetContext().Data(), Shown(c));
    return LSBadStructure;
  }
  // May be null. The items are then still read and checked for syntax, but nothing is defined.
  Evaluator *evaluator = GetEvaluator();
  // Each item without a value gets the one before it plus one: {A, B = 5, C} gives 0, 5 and 6.
  int n = 0;
  std::string item;
  for (;;)
  {
    ReadIdentifier(item);
    c = SkipBlanks();
    if (c == '=')
    {
      Unget(SkipBlanks());
      ReadWord(_word, nullptr, ",}");
      if (_unterminated) return LSBadStructure;
      c = Get();
      n = evaluator ? RoundToInt(evaluator->EvaluateEnumValue(_word.c_str())) : 0;
    }
    if (evaluator) evaluator->DefineVariable(item.c_str(), static_cast<float>(n), true, true);
    ++n; // RoundToInt stays far inside the int range
    if (c == ',') continue;
    if (c == '}')
    {
      SkipBlanksAndSemicolons();
      return LSNoError;
    }
    SourceWarning("%s: '%c' encountered instead of '}'", cls.GetContext().Data(), Shown(c));
    return LSBadStructure;
  }
}

LSError ParamTextParser::ParseExecute(ParamClass &cls)
{
  int c = SkipBlanks();
  if (c != '(')
  {
    SourceWarning("%s: '%c' encountered instead of '('", cls.GetContext().Data(), Shown(c));
    return LSBadStructure;
  }
  // Unquoted text ends at the first ')', so a call with parentheses of its own has to be quoted.
  ReadWord(_word, nullptr, ")");
  if (_unterminated) return LSBadStructure;
  c = Get();
  if (c != ')')
  {
    SourceWarning("%s: '%c' encountered instead of ')'", cls.GetContext().Data(), Shown(c));
    return LSBadStructure;
  }
  SkipBlanksAndSemicolons();
  // Runs during the parse, after the statements above it and before those below are read.
  if (Evaluator *evaluator = GetEvaluator()) evaluator->Execute(_word.c_str());
  return LSNoError;
}

LSError ParamTextParser::ParseMember(ParamClass &cls)
{
  RStringB name(_word.c_str());
  int c = Get();
  // The '[' must follow the name directly; after a blank it is refused as a missing '='.
  if (c == '[') return ParseArrayEntry(cls, name);
  c = SkipBlanksFrom(c);
  if (c != '=')
  {
    // Takes the rest of the line, only to show it in the log.
    ReadWord(_word, nullptr, "\n");
    LogError("Error context %s", _word.c_str());
    SourceWarning("'%s': '%c' encountered instead of '='", cls.GetContext(name).Data(), Shown(c));
    return LSBadStructure;
  }
  c = SkipBlanks();
  bool expression = c == '@';
  if (!expression) Unget(c);
  bool quoted;
  // The line end is a terminator here, unlike in arrays, so "a = 5" without a semicolon stops at
  // its own line.
  ReadWord(_word, &quoted, ";}\n\r");
  if (_unterminated) return LSBadStructure;
  c = Get();
  if (c == '}')
  {
    // Put back so that ParseBody still sees the end of the class. The missing semicolon is
    // reported, yet the value is kept.
    Unget(c);
    SourceError("'%s': Missing ';' prior '}'", cls.GetContext(name).Data());
  }
  else if (c == '\n' || c == '\r') SourceError("'%s': Missing ';' at the end of line", cls.GetContext(name).Data());
  else if (c != ';')
  {
    // An unquoted word runs on to a terminator or the end of input, so anything else here means
    // broken text. After a closing quote the value is complete, and the character found is put
    // back as the start of the next statement.
    if (!quoted)
    {
      SourceWarning("'%s': '%c' encountered instead of ';'", cls.GetContext(name).Data(), Shown(c));
      return LSBadStructure;
    }
    Unget(c);
    SourceError("'%s': Missing ';' at the end of line", cls.GetContext(name).Data());
  }
  ParamEntry *value;
  // A quoted "12" stays a string; only an unquoted word is tried as a number.
  if (expression) value = new ParamValueExpression(name, RString(_word.c_str()));
  else if (quoted) value = new ParamValueString(name, RString(_word.c_str()));
  else value = MakeValue(name, _word);
  AddMember(cls, value);
  return LSNoError;
}

RString ParamTextParser::EvaluatedWord(const std::string &text) const
{
  // The six characters of the prefix are cut off: "__EVAL(1+2)" evaluates "(1+2)". Without a file
  // the result is an empty string.
  if (text.compare(0, 6, "__EVAL") == 0) return EvaluateText(text.c_str() + 6);
  return RString(text.c_str());
}

ParamEntry *ParamTextParser::MakeValue(const RStringB &name, const std::string &text)
{
  RString word = EvaluatedWord(text);
  bool ok;
  // Tried before the float scan, so "12" becomes an int and "12.0" a float. What neither accepts
  // is kept as a string.
  int i = ScanInt(word, ok);
  if (ok) return new ParamValueInt(name, i);
  float f = ScanFloat(word, ok);
  if (ok) return new ParamValueFloat(name, f);
  return new ParamValueString(name, word);
}

LSError ParamTextParser::ParseArrayEntry(ParamClass &cls, const RStringB &name)
{
  // Held by a plain pointer, so each return before AddMember has to delete it.
  auto *array = new ParamArray(name);
  int c = SkipBlanks();
  if (c != ']')
  {
    SourceWarning("Config: %s: '%c' encountered instead of ']'", cls.GetContext(name).Data(), Shown(c));
    delete array;
    return LSBadStructure;
  }
  c = SkipBlanks();
  if (c != '=')
  {
    SourceWarning("Config: %s: '%c' encountered instead of '='", cls.GetContext(name).Data(), Shown(c));
    delete array;
    return LSBadStructure;
  }
  LSError result = ParseNested(*array);
  if (result != LSNoError)
  {
    delete array;
    return result;
  }
  c = SkipBlanks();
  // An array needs its semicolon, where a plain value gets by with an error message.
  if (c != ';')
  {
    SourceWarning("%s: '%c' encountered instead of ';'", cls.GetContext(name).Data(), Shown(c));
    delete array;
    return LSBadStructure;
  }
  AddMember(cls, array);
  return LSNoError;
}

void ParamTextParser::AddMember(ParamClass &cls, ParamEntry *entry)
{
  const RStringB &name = entry->GetName();
  int index = cls.FindIndex(name);
  if (index < 0)
  {
    if (strcmp(name.Data(), "access") == 0)
    {
      // The file comes first, because reading an expression as an int needs the file's evaluator.
      entry->SetFile(_file);
      cls._access = entry->GetInt();
    }
    int position = cls._entries.Add(entry);
    // The name index is optional; when there is one, it must learn each new position or FindIndex
    // would miss the entry.
    if (cls._index) cls._index->Add(name, position);
    return;
  }
  ParamEntry *existing = cls._entries[index];
  ParamClass *definition = entry->GetLoadedClassInterface();
  // True only for a "class X;" entry: deletions are left out, and so are placeholders, which stand
  // for classes not loaded yet. "class X;" followed by "class X {...};" is thus a replacement,
  // while the reverse order is a duplicate.
  bool declared = existing->IsClass() && !existing->IsDefined() && !existing->IsDelete() && !existing->GetPlaceholder();
  if (declared && definition && entry->IsDefined())
  {
    ReplaceDeclaration(cls, index, definition);
    return;
  }
  SourceWarning("%s: Member already defined.", cls.GetContext(name).Data());
  ParamClass::DisposeEntry(entry);
}

// Classes that took the declaration as their base now derive from the
// definition.
static void Rebase(ParamClass &cls, ParamClass *from, ParamClass *to)
{
  // Goes down through all loaded classes, since a class deep inside may have taken its base from
  // an enclosing level.
  for (int i = 0; i < cls.EntryCountRaw(); ++i)
    if (ParamClass *member = cls.EntryAt(i)->GetLoadedClassInterface())
    {
      if (member->GetBaseClass() == from) member->SetBase(to);
      Rebase(*member, from, to);
    }
}

void ParamTextParser::ReplaceDeclaration(ParamClass &cls, int index, ParamClass *definition)
{
  ParamClass *declaration = cls._entries[index]->GetLoadedClassInterface();
  // The definition takes over the same slot, so positions in the name index stay right. It must be
  // in place before Rebase, which then also reaches the classes inside it.
  cls._entries[index] = definition;
  // Only bases hold locks on a declaration (it has no members).
  if (declaration->GetLockCount() > 0) Rebase(cls, declaration, definition);
  // Last, when no class in cls refers to the declaration any more.
  ParamClass::DisposeEntry(declaration);
}

// Once, when the body closes: a class without its own access mode takes its
// base's, else the first enclosing class's (its own, then its base's).
void ParamClass::InheritAccess()
{
  if (_access != PADefault) return;
  if (_base && _base->GetAccessMode() >= 0)
  {
    _access = _base->GetAccessMode();
    return;
  }
  // The enclosing classes are still open and have not inherited yet, so the base of each is asked
  // as well. An "access" that stands after this class in its parent has not been read and does not
  // count.
  for (ParamClass *p = _parent; p; p = p->_parent)
  {
    if (p->GetAccessMode() >= 0)
    {
      _access = p->GetAccessMode();
      return;
    }
    if (p->_base && p->_base->GetAccessMode() >= 0)
    {
      _access = p->_base->GetAccessMode();
      return;
    }
  }
}

#pragma once
#include "essentials/Containers/nameHashMap.h"
#include "essentials/Containers/refCount.h"

class GameVariable;

// A variable name interned once: every holder of the same text shares one
// record, which carries the text, its NameHash (worked out when the record
// is made, never again) and the innermost live local binding of the name
// (gameVariables.h). Compiled code keeps the records of the names it reads
// and assigns, so that running it hashes and compares no text. A record
// lives while anything holds it; the last holder's release forgets it.
class VarName : public RefCountPlain
{
  friend class VarNameTable;

  RString _text;
  int _length;
  unsigned _hash;
  unsigned _quickHash; // of the text, for the table's cache of recent names
  bool _local;
  VarName *_next = nullptr; // in the table's bucket

  VarName(const char *text, int length, unsigned quickHash);
  void OnUnused() const override;

public:
  // The innermost binding of the name in the active chain of local scopes,
  // else null; kept by GameVarSpace alone.
  GameVariable *_innermost = nullptr;
  // The global variable of the name (null: none) in the namespace table
  // whose layout stamp is _globalLayout; kept by GameDataNamespace alone.
  // A stamp is never reused and changes whenever a variable may move, so
  // the slot is found once per name and table and checked by one compare.
  uint64_t _globalLayout = 0;
  GameVariable *_global = nullptr;

  const RString &Text() const { return _text; }
  const char *Data() const { return _text.Data(); }
  int Length() const { return _length; }
  unsigned Hash() const { return _hash; }
  // The name as a key of NameHashMap tables: no hash is worked out, and an
  // item added under it shares the text.
  NameKey Key() const { return NameKey(_text, _hash); }
  // A name with a leading underscore is local.
  bool IsLocal() const { return _local; }
};

// The record of exactly this text, made when there is none. The names of
// compiled code and of the engine's operations are lower case; the text is
// taken as it is.
Ref<VarName> InternName(const char *text, int length);
Ref<VarName> InternName(const char *text);
// The record of the identifier text[0..length) in lower case (ASCII
// letters lowered), for the compiler: no string is made when the name is
// known already.
Ref<VarName> InternIdentifier(const char *text, int length);
// The record of exactly this text when there is one, else null; makes
// none (for lookups: a name no one holds is bound nowhere).
VarName *FindVarName(const NameKey &name);
// The number of records alive (tests).
int VarNameCount();

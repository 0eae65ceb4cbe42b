#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rString.h"

class GameData;
class ParamArchive;

// One script type: its upper-case name, how a default object of it is made,
// and its texts for users and help. One static instance per type; type sets
// hold its address, so the address is its identity.
class GameTypeType
{
public:
  using CreateFunction = GameData *(*)(ParamArchive *ar);

  RString _name;
  CreateFunction _createFunction;
  // Begins with "@" when the rest is a localisation key.
  RString _typeName;
  RString _readableName;
  RString _description;
  RString _category;

  GameTypeType(const char *name, CreateFunction create, const char *typeName, const char *readableName,
               const char *description, const char *category);
  GameTypeType(const GameTypeType &) = delete;
  GameTypeType &operator=(const GameTypeType &) = delete;
};

// A set of type records in ascending order of record address, without
// duplicates. The set holding only the null record means "any type".
class GameType : private CountInstances<GameType>
{
  AutoArray<const GameTypeType *> _types;

public:
  GameType() = default;
  // The set of one record; a null record gives "any".
  explicit GameType(const GameTypeType *type);

  int Size() const { return _types.Size(); }
  bool IsEmpty() const { return _types.IsEmpty(); }
  const GameTypeType *operator[](int i) const { return _types[i]; }
  const GameTypeType *const *begin() const { return _types.begin(); }
  const GameTypeType *const *end() const { return _types.end(); }

  // Holds exactly the one null record.
  bool IsAny() const { return _types.Size() == 1 && _types[0] == nullptr; }
  // Same count and the same record at every position.
  bool operator==(const GameType &other) const
  {
    // One record on each side (the common case) without the general walk.
    if (_types.Size() == 1 && other._types.Size() == 1) return _types[0] == other._types[0];
    return Compare(other) == 0;
  }
  // 0 when equal; otherwise ordered by count, then by the first differing record.
  int Compare(const GameType &other) const;

  GameType operator|(const GameType &other) const;
  GameType &operator|=(const GameType &other) { return *this = *this | other; }
  GameType operator&(const GameType &other) const;
  // Whether the intersection is not empty, without building it.
  bool Intersects(const GameType &other) const
  {
    // One record on each side (the common case): equal, or one is "any".
    if (_types.Size() == 1 && other._types.Size() == 1)
      return _types[0] == other._types[0] || !_types[0] || !other._types[0];
    return IntersectsSets(other);
  }
  // Whether the set holds this record (an "any" set holds every record).
  bool Contains(const GameTypeType *type) const;

private:
  bool IntersectsSets(const GameType &other) const;
};

// The core type records, in the order the engine registers them.
extern const GameTypeType GameTypeScalarRecord;
extern const GameTypeType GameTypeBoolRecord;
extern const GameTypeType GameTypeArrayRecord;
extern const GameTypeType GameTypeStringRecord;
extern const GameTypeType GameTypeNothingRecord;
extern const GameTypeType GameTypeNamespaceRecord;
extern const GameTypeType GameTypeIfRecord;
extern const GameTypeType GameTypeWhileRecord;
extern const GameTypeType GameTypeForRecord;
extern const GameTypeType GameTypeSwitchRecord;
extern const GameTypeType GameTypeExceptionRecord;
extern const GameTypeType GameTypeWithRecord;
extern const GameTypeType GameTypeCodeRecord;

extern const GameType GameScalar;
extern const GameType GameBool;
extern const GameType GameArray;
extern const GameType GameString;
extern const GameType GameNothing;
extern const GameType GameNamespace;
extern const GameType GameCode;
extern const GameType GameIf;
extern const GameType GameWhile;
extern const GameType GameFor;
extern const GameType GameSwitch;
extern const GameType GameException;
extern const GameType GameWith;
extern const GameType GameVoid;
extern const GameType GameAny;
extern const GameType GameStringOrArray;
extern const GameType GameCodeOrString;
extern const GameType GameHelperTypes;

// t & GameSwitch is not empty (true for "any").
bool IsSwitchType(const GameType &t);
// t is not "any" and holds one of the helper types.
bool IsHelperType(const GameType &t);

// Statics of the expression language are built before every other static of
// the program (tables of built-ins copy the type constants), the records and
// constants first, then the shared values, then the engine and its default namespace.
#define EVAL_INIT_TYPES __attribute__((init_priority(150)))
#define EVAL_INIT_VALUES __attribute__((init_priority(155)))
#define EVAL_INIT_ENGINE __attribute__((init_priority(160)))

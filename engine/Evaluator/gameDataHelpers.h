/*
 * Wraps half-finished control constructs as ordinary game values, so that one operator can leave
 * its part for the next to take. Each class reports its own GameType, by which overloads are
 * matched. While and with hold a Ref to one other data object and compare by it; the other three
 * are records with public fields, copied member by member in Clone, and override neither GetString
 * nor IsEqualTo.
 */
#pragma once
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameValue.h"

// Values that carry a control construct from its first part to its second:
// while-do, with-do, for-do, switch-do and try-catch.

class GameDataWhile : public GameData
{
  Ref<GameDataCode> _condition;

public:
  explicit GameDataWhile(GameDataCode *condition = nullptr) : _condition(condition) {}
  GameDataCode *GetCondition() const { return _condition; }
  const GameType &GetType() const override { return GameWhile; }
  RString GetString() const override;
  // The clone holds the same condition object, so code compiled through one value is seen through
  // the other.
  GameData *Clone() const override { return new GameDataWhile(_condition); }
  RString GetText() const override;
  // Two values without a condition are equal, as the pointers are compared first; with just one
  // missing they are not.
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "while"; }
  int Serialize(ParamArchive &ar) override;
};

class GameDataWith : public GameData
{
  Ref<GameDataNamespace> _namespace;

public:
  explicit GameDataWith(GameDataNamespace *ns = nullptr) : _namespace(ns) {}
  GameDataNamespace *GetNamespace() const { return _namespace; }
  const GameType &GetType() const override { return GameWith; }
  RString GetString() const override { return "namespace"; }
  GameData *Clone() const override { return new GameDataWith(_namespace); }
  RString GetText() const override { return "namespace"; }
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "with"; }
  int Serialize(ParamArchive &ar) override;
};

class GameDataForClass : public GameData
{
public:
  RString _varName;
  // Until set, the range runs from 0 to 0 in steps of 1.
  float _from = 0.0f, _to = 0.0f, _step = 1.0f;
  GameValue _initCode, _updateCode, _conditionCode;

  const GameType &GetType() const override { return GameFor; }
  GameData *Clone() const override { return new GameDataForClass(*this); }
  RString GetText() const override { return "ForType <invisible>"; }
  const char *GetTypeName() const override { return "ForType"; }
  int Serialize(ParamArchive &ar) override;
};

class GameDataSwitch : public GameData
{
public:
  enum State
  {
    NoMatch = 0,   // no case matched yet
    Matched = 1,   // a case matched
    CodeTaken = 2, // the matched case's code was taken
  };
  int _state = NoMatch;
  GameValue _switchValue, _matchedCode, _defaultCode;

  GameDataSwitch() = default;
  // Only the value is given here: the state starts at NoMatch and both codes start empty.
  explicit GameDataSwitch(const GameValue &value) : _switchValue(value) {}
  const GameType &GetType() const override { return GameSwitch; }
  // The copy takes the state along, so a match noted later in one object does not show in the
  // other.
  GameData *Clone() const override { return new GameDataSwitch(*this); }
  RString GetText() const override { return _switchValue.GetText(); }
  const char *GetTypeName() const override { return "Switch <invisible>"; }
  int Serialize(ParamArchive &ar) override;
};

class GameDataException : public GameData
{
public:
  // A plain GameValue, so nothing here enforces that it is code; CodeArg gives null for anything
  // else.
  GameValue _tryCode;

  GameDataException() = default;
  explicit GameDataException(const GameValue &tryCode) : _tryCode(tryCode) {}
  const GameType &GetType() const override { return GameException; }
  GameData *Clone() const override { return new GameDataException(*this); }
  RString GetText() const override { return "ExceptionType <invisible>"; }
  const char *GetTypeName() const override { return "GameExceptionHelpType"; }
  int Serialize(ParamArchive &ar) override;
};

#pragma once
#include "engine/Evaluator/gameValue.h"
#include "essentials/Containers/recycledBlocks.h"
#include <typeinfo>

// The plain data classes: numbers, booleans, strings, arrays, nothing, nil.
// The ones that scripts make by the million take recycled storage.

class GameDataScalar final : public GameData, public Recycled<GameDataScalar>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;

private:
  float _value;

public:
  explicit GameDataScalar(float value = 0.0f) : _value(value) {}
  // Holds no other object, so it goes at once.
  void OnUnused() const override { delete this; }
  const GameType &GetType() const override { return GameScalar; }
  float GetScalar() const override { return _value; }
  float Value() const { return _value; }
  // Only for a holder of the one reference, which no one else can see change.
  void SetScalar(float value) { _value = value; }
  GameData *Clone() const override { return new GameDataScalar(_value); }
  RString GetText() const override;
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "float"; }
  int Serialize(ParamArchive &ar) override;
};

// Every true value shares one object and every false value another (see
// GameValue(bool)): nothing changes a bool once it is made.
class GameDataBool : public GameData, public Recycled<GameDataBool>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;

protected:
  bool _value;

public:
  explicit GameDataBool(bool value = false) : _value(value) {}
  // Holds no other object, so it goes at once.
  void OnUnused() const override { delete this; }
  const GameType &GetType() const override { return GameBool; }
  bool GetBool() const override { return _value; }
  float GetScalar() const override { return _value ? 1.0f : 0.0f; }
  GameData *Clone() const override { return new GameDataBool(_value); }
  RString GetText() const override { return _value ? "true" : "false"; }
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "bool"; }
  int Serialize(ParamArchive &ar) override;
};

// The number object of a plain number value (a GameDataScalar, never a nil),
// else null. The class is told by its type record's address: where a copy
// of the record stands in, the answer is null and the caller takes its
// general path.
inline GameDataScalar *PlainScalar(const GameValue &value)
{
  GameData *data = value.GetData();
  return data && &typeid(*data) == &typeid(GameDataScalar) ? static_cast<GameDataScalar *>(data) : nullptr;
}

// The bool object of a plain bool value (a GameDataBool, not a value of a
// class derived from it), else null; told apart as PlainScalar tells numbers.
inline GameDataBool *PlainBool(const GameValue &value)
{
  GameData *data = value.GetData();
  return data && &typeid(*data) == &typeid(GameDataBool) ? static_cast<GameDataBool *>(data) : nullptr;
}

// The result of "if": the condition, carried on to "then".
class GameDataIf : public GameDataBool
{
public:
  explicit GameDataIf(bool value = false) : GameDataBool(value) {}
  const GameType &GetType() const override { return GameIf; }
  GameData *Clone() const override { return new GameDataIf(_value); }
  const char *GetTypeName() const override { return "if"; }
};

class GameDataString : public GameData, public Recycled<GameDataString>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;

private:
  RString _value;

public:
  explicit GameDataString(const RString &value = RString()) : _value(value) {}
  const GameType &GetType() const override { return GameString; }
  RString GetString() const override { return _value; }
  GameData *Clone() const override { return new GameDataString(_value); }
  // Between double quotes; quotes inside are not doubled.
  RString GetText() const override;
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "string"; }
  int Serialize(ParamArchive &ar) override;
};

class GameDataArray : public GameData, public Recycled<GameDataArray>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;

private:
  GameArrayType _value;
  bool _readOnly = false;

public:
  GameDataArray() = default;
  // The items share the given items' data objects.
  explicit GameDataArray(const GameArrayType &value) : _value(value) {}
  explicit GameDataArray(GameArrayType &&value) : _value(std::move(value)) {}
  const GameType &GetType() const override { return GameArray; }
  GameArrayType &GetArray() override { return _value; }
  const GameArrayType &GetArrayAlt() const override { return _value; }
  // Deep copy, never read-only.
  GameData *Clone() const override;
  void SetReadOnly(bool readOnly) override { _readOnly = readOnly; }
  bool IsReadOnly() const override { return _readOnly; }
  RString GetText() const override;
  // Arrays never compare equal, not even to themselves.
  bool IsEqualTo(const GameData *) const override { return false; }
  const char *GetTypeName() const override { return "array"; }

  bool IsArray() const override { return true; }
  int ItemCount() const override { return _value.Size(); }
  IDebugValue *GetItem(int index) const override;
  int Serialize(ParamArchive &ar) override;
};

class GameDataNothing : public GameData
{
public:
  const GameType &GetType() const override { return GameNothing; }
  GameData *Clone() const override { return new GameDataNothing; }
  RString GetText() const override { return "nothing"; }
  const char *GetTypeName() const override { return "nothing"; }
  int Serialize(ParamArchive &ar) override;
};

// Nil: no value, but a type (the type the value would have had).
class GameDataNil : public GameData, public Recycled<GameDataNil>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;

private:
  GameType _type;

public:
  explicit GameDataNil(const GameType &type) : _type(type) {}
  const GameType &GetType() const override { return _type; }
  GameData *Clone() const override { return new GameDataNil(_type); }
  RString GetText() const override;
  const char *GetTypeName() const override { return "void"; }
  bool IsNil() const override { return true; }
  int Serialize(ParamArchive &ar) override;
};

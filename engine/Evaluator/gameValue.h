#pragma once
#include "engine/Evaluator/debugInterface.h"
#include "engine/Evaluator/gameType.h"
#include "essentials/Containers/array.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rString.h"

class GameValue;
class ParamArchive;
class GameDataNamespace;

// The items of an array value; items share their data objects.
using GameArrayType = AutoArray<GameValue>;

// Deepest nesting of values (arrays within arrays, values within helper
// values) that is printed, copied or searched; a deeper value reports
// EvalValueNesting: its text is "...", its copy nil, and a search answers
// that it contains the array.
constexpr int MaxValueNesting = 1000;

// The data object behind a script value. One class a script type.
class GameData : public RefCountPlain, public IDebugValue
{
public:
  GameData() = default;
  GameData(const GameData &) = default;
  GameData &operator=(const GameData &) = delete;
  ~GameData() override = default;

  // Deletes the object; objects freed while another is being deleted wait in
  // a list, so destroying a deeply nested value never recurses.
  void OnUnused() const override;

  virtual const GameType &GetType() const = 0;
  virtual bool GetBool() const { return false; }
  virtual float GetScalar() const { return 0.0f; }
  virtual RString GetString() const { return RString(); }
  virtual GameArrayType &GetArray();
  virtual const GameArrayType &GetArrayAlt() const;
  // A new object with the same content, or null when the class cannot copy.
  virtual GameData *Clone() const = 0;
  virtual void SetReadOnly(bool) {}
  virtual bool IsReadOnly() const { return false; }
  virtual RString GetText() const = 0;
  virtual bool IsEqualTo(const GameData *) const { return false; }
  virtual const char *GetTypeName() const = 0;
  virtual bool IsNil() const { return false; }
  // Saves or loads the object through the archive (gameSerialize.cpp). The
  // base refuses: a class that can be saved says how.
  virtual int Serialize(ParamArchive &ar);

  // Debugger view.
  void DebugAddRef() const override { AddRef(); }
  void DebugRelease() const override { Release(); }
  void GetDebugTypeName(char *buffer, int length) const override;
  void GetDebugValueText(char *buffer, int length) const override;
  bool IsArray() const override { return false; }
  int ItemCount() const override { return 0; }
  IDebugValue *GetItem(int) const override { return nullptr; }
};

// A script value: a counted reference to a data object, or the empty value.
class GameValue
{
  Ref<GameData> _data;
  // The objects of false and true.
  static const GameValue SharedBool[2];

public:
  GameValue() = default;
  GameValue(GameData *data) : _data(data) {}
  // One object a truth value, shared: a bool is never changed in place, and
  // what tells values apart (their texts, types and equality) reads the same.
  GameValue(bool value) : _data(SharedBool[value]._data) {}
  GameValue(float value);
  GameValue(const RString &value);
  GameValue(const char *value);
  GameValue(const GameArrayType &value);
  GameValue(const GameValue &) = default;
  GameValue(GameValue &&) noexcept = default;
  GameValue &operator=(const GameValue &src) = default; // counts the new one first
  GameValue &operator=(GameValue &&) noexcept = default;
  GameValue &operator=(float value);
  GameValue &operator=(const RString &value);
  GameValue &operator=(const char *value);
  GameValue &operator=(const GameArrayType &value);

  GameData *GetData() const { return _data.GetRef(); }
  bool IsEmpty() const { return _data.IsNull(); }
  // Holds a nil data object.
  bool IsNil() const { return _data && _data->IsNil(); }
  // The data's type; GameAny for the empty value.
  const GameType &GetType() const { return _data ? _data->GetType() : GameAny; }

  bool GetBool() const { return _data && _data->GetBool(); }
  float GetScalar() const { return _data ? _data->GetScalar() : 0.0f; }
  RString GetString() const { return _data ? _data->GetString() : RString(); }
  const GameArrayType &GetArray() const;
  operator float() const { return GetScalar(); }
  operator RString() const { return GetString(); }
  operator const GameArrayType &() const { return GetArray(); }

  // "<null>" for the empty value.
  RString GetText() const;
  // Type name, a blank and the text; "<null>" for the empty value.
  RString GetDescription() const;
  // False when either is empty or nil, or their types differ.
  bool IsEqualTo(const GameValue &other) const;
  // Makes this a private copy of source; a part that cannot be copied becomes
  // nil of type "any" with the "Data not cloned" report.
  void Duplicate(const GameValue &source);
};

// NilValue: nil of type "void". EmptyGameArray[0] is what GetArray of a
// non-array gives, [1] what GetArrayAlt and an empty value read as an array
// give. Nothing adds items to them.
extern const GameValue NilValue;
extern GameArrayType EmptyGameArray[2];

// The namespace behind a value of type NAMESPACE, else null.
GameDataNamespace *GetNamespaceArg(const GameValue &value);
// Whether value is an array whose items are `items` or holds such an array at
// any depth.
bool ArrayContainsArray(const GameArrayType &items, const GameValue &value);

#pragma once
// The script types PICTURE (a picture that the value does not own) and
// COLOR (four floats), and the conversions from script values that the
// picture built-ins and the per-pixel tools use.
#include "engine/Evaluator/gameValue.h"
#include "essentials/Containers/nameHashMap.h"
#include "img/Picture/packedColor.h"

class Picture;
class ParamArchive;

// What a value type needs: its type constant, text, equality and names.
template <class T>
struct GameValTypeTraits;

template <>
struct GameValTypeTraits<Picture *>
{
  static const GameType &GetType();
  static Picture *Default() { return nullptr; }
  static RString GetText(Picture *p);
  static bool IsEqual(Picture *a, Picture *b) { return a == b; }
  static const char *GetTypeName() { return "picture"; }
};

template <>
struct GameValTypeTraits<ColorP>
{
  static const GameType &GetType();
  static ColorP Default() { return PackedColor(0).ToColorP(); }
  static RString GetText(const ColorP &c);
  // All four floats equal, so a NaN channel is never equal.
  static bool IsEqual(const ColorP &a, const ColorP &b)
  {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  }
  static const char *GetTypeName() { return "color"; }
};

// Reports that values of these types cannot be saved; answers -1.
int ReportSerializeUnsupported();

// A data object holding one native value.
template <class T, class Traits = GameValTypeTraits<T>>
class GameValType : public GameData
{
  T _value;

public:
  explicit GameValType(const T &value = Traits::Default()) : _value(value) {}
  const T &GetValue() const { return _value; }

  const GameType &GetType() const override { return Traits::GetType(); }
  GameData *Clone() const override { return new GameValType(_value); }
  RString GetText() const override { return Traits::GetText(_value); }
  bool IsEqualTo(const GameData *other) const override
  {
    auto *o = dynamic_cast<const GameValType *>(other);
    return o && Traits::IsEqual(_value, o->_value);
  }
  const char *GetTypeName() const override { return Traits::GetTypeName(); }
  // These values cannot be saved.
  int Serialize(ParamArchive &) override { return ReportSerializeUnsupported(); }

  // The type record's create function: the default value.
  static GameData *Create(ParamArchive *) { return new GameValType(); }
};

using GameDataPicture = GameValType<Picture *>;
using GameDataColor = GameValType<ColorP>;

// A script value made from a picture pointer or a colour.
class GameValuePicExt : public GameValue
{
public:
  explicit GameValuePicExt(Picture *picture) : GameValue(new GameDataPicture(picture)) {}
  explicit GameValuePicExt(ColorP color) : GameValue(new GameDataColor(color)) {}
};

extern const GameTypeType GameTypePictureRecord;
extern const GameTypeType GameTypeColorRecord;
extern const GameType GamePicture;
extern const GameType GameColor;

// The held picture of a PICTURE value, else null.
Picture *GetPictureArg(const GameValue &value);
// A COLOR as it is, a SCALAR x as (x, x, x, x), anything else (1, 1, 1, 1).
ColorP GetColorArg(const GameValue &value);
// A global variable's number times 255, clamped to 0..255 and rounded.
int GetChannelVariable(const NameKey &name);
// A global variable as a colour (GetColorArg), clamped to 0..1 and packed.
PackedColor GetColorVariable(const NameKey &name);

#include "img/Procedural/pictureScriptTypes.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include "img/Picture/picture.h"
#include <cmath>

EVAL_INIT_TYPES const GameTypeType GameTypePictureRecord("PICTURE", GameDataPicture::Create, "Picture", "Picture",
                                                         "Picture.", "Picture");
EVAL_INIT_TYPES const GameTypeType GameTypeColorRecord("COLOR", GameDataColor::Create, "Color", "Color", "Color.",
                                                       "Picture");
EVAL_INIT_TYPES const GameType GamePicture(&GameTypePictureRecord);
EVAL_INIT_TYPES const GameType GameColor(&GameTypeColorRecord);

const GameType &GameValTypeTraits<Picture *>::GetType() { return GamePicture; }

RString GameValTypeTraits<Picture *>::GetText(Picture *p)
{
  if (!p) return "<NULL-picture>";
  return Format("%dx%d", p->Width(), p->Height());
}

const GameType &GameValTypeTraits<ColorP>::GetType() { return GameColor; }

RString GameValTypeTraits<ColorP>::GetText(const ColorP &c) { return Format("(%g,%g,%g;%g)", c.r, c.g, c.b, c.a); }

int ReportSerializeUnsupported()
{
  ReportFailureAt("Picture/picture", 186, "Specialization needed.");
  return -1;
}

namespace
{
// The data of a value when it is not nil and of exactly this type.
template <class Data>
const Data *DataOfType(const GameValue &value, const GameType &type)
{
  GameData *data = value.GetData();
  if (!data || data->IsNil() || !(data->GetType() == type)) return nullptr;
  return static_cast<const Data *>(data);
}

// GameState::VarGet of a global variable. Outside a running script a plain
// lower-case name is looked up in the default namespace straight away and
// its stored value is read where it is; else held keeps the result.
const GameValue &GlobalVariable(const NameKey &name, GameValue &held)
{
  GameState &state = GlobalGameState;
  bool plain = !state.GetLocalVariables() && state.IsDefaultNamespaceOn() && name.Text()[0] != '_';
  for (const char *c = name.Text(); *c && plain; ++c) plain = !(*c >= 'A' && *c <= 'Z');
  if (!plain) return held = state.VarGet(name);
  const GameVariable *variable = DefaultNamespace.Find(name);
  return variable ? variable->_value : NilValue;
}

// v clamped to lo..hi before any rounding; NaN gives lo.
float ClampFloat(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
} // namespace

Picture *GetPictureArg(const GameValue &value)
{
  const GameDataPicture *data = DataOfType<GameDataPicture>(value, GamePicture);
  return data ? data->GetValue() : nullptr;
}

ColorP GetColorArg(const GameValue &value)
{
  if (const GameDataColor *data = DataOfType<GameDataColor>(value, GameColor)) return data->GetValue();
  if (const GameData *data = DataOfType<GameData>(value, GameScalar))
  {
    float x = data->GetScalar();
    return ColorP(x, x, x, x);
  }
  return ColorP(1, 1, 1, 1);
}

int GetChannelVariable(const NameKey &name)
{
  GameValue held;
  const GameValue &value = GlobalVariable(name, held);
  float scaled = static_cast<float>(static_cast<double>(value.GetScalar()) * 255.0);
  return RoundToInt(ClampFloat(scaled, 0.0f, 255.0f));
}

PackedColor GetColorVariable(const NameKey &name)
{
  GameValue held;
  ColorP c = GetColorArg(GlobalVariable(name, held));
  c = ColorP(ClampFloat(c.r, 0, 1), ClampFloat(c.g, 0, 1), ClampFloat(c.b, 0, 1), ClampFloat(c.a, 0, 1));
  return PackedColor(c);
}

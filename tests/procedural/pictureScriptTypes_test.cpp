// The PICTURE and COLOR script types and the conversions from script values.
#include "engine/Evaluator/gameData.h"
#include "tests/procedural/proceduralTestUtil.h"
#include "tests/support/testSupport.h"
#include <cmath>

using PictureScriptTypes = PictureScriptTest;

// A colour is written as red, green, blue, then alpha after a semicolon. A picture shows its width
// and height, and a null picture still has the type picture and a text of its own.
TEST_F(PictureScriptTypes, TextsAndTypeNames)
{
  Picture p;
  // Gives the picture the size that its text shows; no pixel is read here.
  p.Create(256, 128);
  struct Case
  {
    GameValue value;
    const char *text, *typeName;
  } cases[] = {
    {GameValuePicExt(ColorP(0.5f, 0.25f, 1, 1)), "(0.5,0.25,1;1)", "color"},
    {GameValuePicExt(&p), "256x128", "picture"},
    {GameValuePicExt(static_cast<Picture *>(nullptr)), "<NULL-picture>", "picture"},
  };
  for (const Case &c : cases)
  {
    EXPECT_STREQ(c.value.GetText().Data(), c.text);
    EXPECT_STREQ(c.value.GetData()->GetTypeName(), c.typeName);
  }
  EXPECT_TRUE(GameValuePicExt(ColorP()).GetType() == GameColor);
  EXPECT_TRUE(GameValuePicExt(&p).GetType() == GamePicture);
}

TEST_F(PictureScriptTypes, RecordsAndDefaults)
{
  struct Case
  {
    // A reference and not a copy, because a GameType is built from the address of the record and a
    // copied record would be another type.
    const GameTypeType &record;
    const char *name, *typeName, *description, *defaultText;
  } cases[] = {
    {GameTypePictureRecord, "PICTURE", "Picture", "Picture.", "<NULL-picture>"},
    {GameTypeColorRecord, "COLOR", "Color", "Color.", "(0,0,0;0)"},
  };
  for (const Case &c : cases)
  {
    EXPECT_STREQ(c.record._name.Data(), c.name);
    EXPECT_STREQ(c.record._typeName.Data(), c.typeName);
    EXPECT_STREQ(c.record._readableName.Data(), c.typeName);
    EXPECT_STREQ(c.record._description.Data(), c.description);
    EXPECT_STREQ(c.record._category.Data(), "Picture");
    // Creates a value with no archive to read from. The defaults are a colour with zero in all
    // channels, alpha included, and a picture value that points to no picture.
    GameValue made(c.record._createFunction(nullptr));
    EXPECT_STREQ(made.GetText().Data(), c.defaultText);
    // The plain type names show as they are.
    EXPECT_STREQ(state.GetTypeName(GameType(&c.record)).Data(), c.typeName);
  }
}

// Colours are equal if their four channels are, so a difference in alpha alone is enough to tell
// them apart. A NaN channel makes a colour unequal even to one built the same way, as NaN equals
// nothing. Pictures compare by address: a and b are both fresh and empty, yet differ.
TEST_F(PictureScriptTypes, Equality)
{
  Picture a, b;
  const float nan = std::nanf("");
  EXPECT_TRUE(GameValuePicExt(ColorP(0.5f, 0, 1, 1)).IsEqualTo(GameValuePicExt(ColorP(0.5f, 0, 1, 1))));
  EXPECT_FALSE(GameValuePicExt(ColorP(0.5f, 0, 1, 1)).IsEqualTo(GameValuePicExt(ColorP(0.5f, 0, 1, 0.5f))));
  EXPECT_FALSE(GameValuePicExt(ColorP(nan, 0, 1, 1)).IsEqualTo(GameValuePicExt(ColorP(nan, 0, 1, 1))));
  EXPECT_TRUE(GameValuePicExt(&a).IsEqualTo(GameValuePicExt(&a)));
  EXPECT_FALSE(GameValuePicExt(&a).IsEqualTo(GameValuePicExt(&b)));
  // A copy holds the same colour or the same picture.
  GameValue copy(GameValuePicExt(&a).GetData()->Clone());
  // The clone points to the same Picture, so copying a script value does not duplicate pixels, and
  // a change to the picture is seen through both values.
  EXPECT_EQ(GetPictureArg(copy), &a);
  GameValue colorCopy(GameValuePicExt(ColorP(0.25f, 0.5f, 0.75f, 1)).GetData()->Clone());
  EXPECT_STREQ(colorCopy.GetText().Data(), "(0.25,0.5,0.75;1)");
}

TEST_F(PictureScriptTypes, SavingIsRefused)
{
  LogCapture log;
  GameDataColor color;
  GameDataPicture picture;
  ParamArchive *none = nullptr;
  EXPECT_EQ(color.Serialize(*none), -1);
  EXPECT_EQ(picture.Serialize(*none), -1);
  // One line per refused call. The assertion also guards the access to the first line below.
  ASSERT_EQ(log.lines.size(), 2u) << log.Text();
  EXPECT_NE(log.lines[0].find("Picture/picture(186) : Specialization needed."), std::string::npos) << log.Text();
}

// Shows what the two readers make of a value of another type. GetColorArg spreads a number over
// the four channels, so 0.5 also gives an alpha of 0.5, and answers white for the rest. The nil
// value of type COLOR matters: its type says colour but it holds none, so the type alone must not
// decide. GetPictureArg gives null for whatever is not a picture, which looks the same as a
// picture value holding null.
TEST_F(PictureScriptTypes, ColorAndPictureArguments)
{
  Picture p;
  const ColorP white(1, 1, 1, 1);
  struct Case
  {
    GameValue value;
    ColorP color;
    Picture *picture;
  } cases[] = {
    {GameValuePicExt(ColorP(0.1f, 0.2f, 0.3f, 0.4f)), ColorP(0.1f, 0.2f, 0.3f, 0.4f), nullptr},
    {GameValue(0.5f), ColorP(0.5f, 0.5f, 0.5f, 0.5f), nullptr},
    {GameValue("text"), white, nullptr},
    {GameValue(true), white, nullptr},
    {GameValue(), white, nullptr},
    {NilValue, white, nullptr},
    {GameValue(new GameDataNil(GameColor)), white, nullptr},
    {GameValuePicExt(&p), white, &p},
    {GameValuePicExt(static_cast<Picture *>(nullptr)), white, nullptr},
  };
  for (const Case &c : cases)
  {
    ColorP got = GetColorArg(c.value);
    EXPECT_EQ(got.r, c.color.r) << c.value.GetText().Data();
    EXPECT_EQ(got.g, c.color.g);
    EXPECT_EQ(got.b, c.color.b);
    EXPECT_EQ(got.a, c.color.a);
    EXPECT_EQ(GetPictureArg(c.value), c.picture) << c.value.GetText().Data();
  }
}

// A channel is clamped to 0 to 1, multiplied by 255 and rounded, so 1.2 ends at 255 and -0.1 at 0.
// NaN has no place in the range and becomes 0. True counts as 1, but strings, empty values and
// colours give 0; the string "1" is not read as a number.
TEST_F(PictureScriptTypes, ChannelVariables)
{
  struct Case
  {
    GameValue value;
    int channel;
  } cases[] = {
    {GameValue(0.5f), 128},  // 127.5 rounds to even
    {GameValue(1.2f), 255},
    {GameValue(-0.1f), 0},
    {GameValue(16449.0f), 255}, // clamped before rounding
    {GameValue(-1e30f), 0},
    {GameValue(std::nanf("")), 0},
    {GameValue(true), 255},
    {GameValue("1"), 0},
    {GameValue(), 0},
    {GameValuePicExt(ColorP(1, 1, 1, 1)), 0},
  };
  for (const Case &c : cases)
  {
    // Replaces the value of the case before, so the cases can share the name r.
    state.VarSet("r", c.value);
    EXPECT_EQ(GetChannelVariable("r"), c.channel) << c.value.GetText().Data();
  }
  // An unset channel reads as 0, so a script that never sets it leaves that channel black.
  EXPECT_EQ(GetChannelVariable("notset"), 0);
}

// The packed order is alpha, red, green, blue. For the first case alpha -1 gives 00, red 0.5 gives
// 80, green 00 and blue 2 gives FF, hence 0x008000FF. A NaN clears only its own channel. A number
// fills all four, alpha too: 0.2 * 255 = 51 = 0x33.
TEST_F(PictureScriptTypes, ColorVariables)
{
  const float nan = std::nanf("");
  struct Case
  {
    GameValue value;
    uint32_t packed;
  } cases[] = {
    {GameValuePicExt(ColorP(0.5f, 0, 2, -1)), 0x008000FFu},
    {GameValuePicExt(ColorP(nan, 1, 1, 1)), 0xFF00FFFFu},
    {GameValue(0.2f), 0x33333333u},
    {GameValue("c"), 0xFFFFFFFFu},
  };
  for (const Case &c : cases)
  {
    state.VarSet("c", c.value);
    EXPECT_EQ(GetColorVariable("c").value, c.packed) << c.value.GetText().Data();
  }
  // An unset colour reads as opaque white, unlike an unset channel, which reads as 0.
  EXPECT_EQ(GetColorVariable("notset").value, 0xFFFFFFFFu);
}

#include <gtest/gtest.h>
#include <string>
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"
#include "img/Procedural/converterConfig.h"
#include "img/Procedural/pictureScript.h"
#include "img/Picture/textureHints.h"
#include "tests/support/testSupport.h"

namespace
{
// A config built in code: cfg.cpp { class textureHints { ... } }.
struct HintsConfig : ParamFile
{
  ParamClass *hints;
  HintsConfig()
  {
    SetName(RStringB("cfg.cpp"));
    hints = AddClass("textureHints");
  }
  ~HintsConfig() override { Clear(); }
  ParamClass *Item(const char *className, const char *pattern)
  {
    ParamClass *item = hints->AddClass(className);
    if (pattern) item->Add("name", pattern);
    return item;
  }
  void Load() { LoadTextureHints(ParamEntryHandle(this, this)); }
};

struct Log : LogCapture
{
  bool Has(const std::string &text) const { return Text().find(text) != std::string::npos; }
};

class HintsLoad : public ::testing::Test
{
protected:
  void SetUp() override { ClearTextureHints(); }
  void TearDown() override { ClearTextureHints(); }
};

bool IsConstructorHints(const TextureHints &h)
{
  const TextureHints d;
  return h._name.IsEmpty() && h._enableDXT == d._enableDXT && h._enableDynRange == d._enableDynRange &&
         h._limitSize == d._limitSize && h._mipmapFilter == d._mipmapFilter && h._format == d._format &&
         h._errorMode == d._errorMode && h._channelSwizzle[0] == d._channelSwizzle[0] &&
         h._channelSwizzle[1] == d._channelSwizzle[1] && h._channelSwizzle[2] == d._channelSwizzle[2] &&
         h._channelSwizzle[3] == d._channelSwizzle[3] && h._virtualSwizzle == d._virtualSwizzle &&
         h._autoreduce == d._autoreduce;
}
} // namespace

TEST_F(HintsLoad, EveryKeyIsRead)
{
  HintsConfig cfg;
  ParamClass *nm = cfg.Item("NormalMaps", "*_NOHQ.*");
  nm->Add("limitSize", 512);
  nm->Add("enableDXT", 0);
  nm->Add("dynRange", 0);
  nm->Add("mipmapFilter", "normalizenormalmapalpha");
  nm->Add("format", "dxt5");
  nm->Add("errorMetrics", "DISTANCE");
  nm->Add("channelSwizzleA", "R");
  nm->Add("channelSwizzleR", "1");
  nm->Add("channelSwizzleG", "1-g");
  nm->Add("channelSwizzleB", "a");
  nm->Add("virtualSwizzle", 0);
  nm->Add("autoreduce", 1);
  cfg.Item("Plain", "*_co.*");
  Log log;
  cfg.Load();
  EXPECT_TRUE(log.lines.empty()) << log.Text();
  ASSERT_EQ(TextureHintsList.Size(), 2);
  const TextureHints *h = FindTextureHints("data/rock_nohq.paa");
  ASSERT_EQ(h, &TextureHintsList[0]);
  EXPECT_EQ(h->_limitSize, 512);
  EXPECT_FALSE(h->_enableDXT);
  EXPECT_FALSE(h->_enableDynRange);
  EXPECT_EQ(h->_mipmapFilter, TexMipNormalizeNormalMapAlpha);
  EXPECT_EQ(h->_format, TexFormDXT5);
  EXPECT_EQ(h->_errorMode, TexErrDistance);
  EXPECT_EQ(h->_channelSwizzle[0], TSRed);
  EXPECT_EQ(h->_channelSwizzle[1], TSOne);
  EXPECT_EQ(h->_channelSwizzle[2], TSInvGreen);
  EXPECT_EQ(h->_channelSwizzle[3], TSAlpha);
  EXPECT_FALSE(h->_virtualSwizzle);
  EXPECT_TRUE(h->_autoreduce);
  // Keys left out take the config's defaults: limitSize 4096, not 65536.
  const TextureHints *plain = FindTextureHints("rock_co.paa");
  ASSERT_EQ(plain, &TextureHintsList[1]);
  EXPECT_EQ(plain->_limitSize, 4096);
  EXPECT_EQ(FindTextureHints("rock.paa"), &DefaultTextureHints);
  EXPECT_EQ(DefaultTextureHints._limitSize, 65536);
}

TEST_F(HintsLoad, SavedHintsLoadBackAndOmitDefaults)
{
  TextureHints h;
  h._name = "*_sky.*";
  h._limitSize = 4096; // the config default: not written
  h._format = TexFormARGB4444;
  h._channelSwizzle[1] = TSInvBlue;
  h._autoreduce = true;
  AutoArray<TextureHints> list;
  list.Add(h);
  HintsConfig cfg;
  {
    ParamArchiveSaveEntry ar(new ParamClassEntry(ParamEntryHandle(&cfg, &cfg)), 0, nullptr);
    ASSERT_EQ(ar.Serialize("textureHints", list, 0), 0);
  }
  EXPECT_EQ(cfg.hints->FindEntry("items")->GetInt(), 1);
  ParamEntryHandle saved = cfg.hints->FindEntry("Item0");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetEntryCount(), 4); // name, format, channelSwizzleR, autoreduce
  EXPECT_STREQ(saved->FindEntry("format")->GetValue().Data(), "ARGB4444");
  EXPECT_STREQ(saved->FindEntry("channelSwizzleR")->GetValue().Data(), "1-B");
  cfg.Load();
  ASSERT_EQ(TextureHintsList.Size(), 1);
  const TextureHints &back = TextureHintsList[0];
  EXPECT_STREQ(back._name.Data(), "*_sky.*");
  EXPECT_EQ(back._limitSize, 4096);
  EXPECT_EQ(back._format, TexFormARGB4444);
  EXPECT_EQ(back._channelSwizzle[1], TSInvBlue);
  EXPECT_TRUE(back._autoreduce);
}

// Each failing key is logged by its own statement, then by the item's.
TEST_F(HintsLoad, FailingKeysLogTheirStatement)
{
  struct Case
  {
    const char *key;
    const char *statement;
  } cases[] = {
    {"mipmapFilter", "ar.SerializeEnum(\"mipmapFilter\",_mipmapFilter,0,TexMipDefault)"},
    {"format", "ar.SerializeEnum(\"format\",_format,0,TexFormDefault)"},
    {"errorMetrics", "ar.SerializeEnum(\"errorMetrics\",_errorMode,0,TexErrEye)"},
    {"channelSwizzleA", "ar.SerializeEnum(\"channelSwizzleA\",_channelSwizzle[0],0,TSAlpha)"},
    {"channelSwizzleR", "ar.SerializeEnum(\"channelSwizzleR\",_channelSwizzle[1],0,TSRed)"},
    {"channelSwizzleG", "ar.SerializeEnum(\"channelSwizzleG\",_channelSwizzle[2],0,TSGreen)"},
    {"channelSwizzleB", "ar.SerializeEnum(\"channelSwizzleB\",_channelSwizzle[3],0,TSBlue)"},
  };
  for (const Case &c : cases)
  {
    ClearTextureHints();
    HintsConfig cfg;
    cfg.Item("A", "a*")->Add(c.key, "bogus");
    Log log;
    cfg.Load();
    ASSERT_EQ(log.lines.size(), 2u) << c.key << "\n" << log.Text();
    EXPECT_EQ(log.lines[0], std::string("Error in statement: ") + c.statement + "\n") << c.key;
    EXPECT_EQ(log.lines[1], "Error in statement: valueI.Serialize(arItem)\n");
    EXPECT_EQ(TextureHintsList.Size(), 1); // the item stays in the list
  }
  // A missing name: the first statement fails, nothing else is read.
  ClearTextureHints();
  HintsConfig cfg;
  cfg.Item("NoName", nullptr)->Add("limitSize", 16);
  Log log;
  cfg.Load();
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"name\",_name,0)\n")) << log.Text();
  ASSERT_EQ(TextureHintsList.Size(), 1);
  EXPECT_TRUE(IsConstructorHints(TextureHintsList[0]));
  EXPECT_EQ(FindTextureHints("x.paa"), &DefaultTextureHints);
}

TEST_F(HintsLoad, UnknownFormatKeepsWhatWasReadBefore)
{
  HintsConfig cfg;
  ParamClass *item = cfg.Item("A", "a*");
  item->Add("limitSize", 256);
  item->Add("enableDXT", 0);
  item->Add("dynRange", 0);
  item->Add("mipmapFilter", "FadeOut");
  item->Add("format", "DXT9");
  item->Add("errorMetrics", "Distance");
  item->Add("channelSwizzleA", "1");
  item->Add("virtualSwizzle", 0);
  item->Add("autoreduce", 1);
  Log log;
  cfg.Load();
  ASSERT_EQ(TextureHintsList.Size(), 1);
  const TextureHints &h = TextureHintsList[0];
  EXPECT_STREQ(h._name.Data(), "a*");
  EXPECT_EQ(h._limitSize, 256);
  EXPECT_FALSE(h._enableDXT);
  EXPECT_FALSE(h._enableDynRange);
  EXPECT_EQ(h._mipmapFilter, TexMipFadeOut);
  EXPECT_EQ(h._format, TexFormDefault);
  EXPECT_EQ(h._errorMode, TexErrEye);
  EXPECT_EQ(h._channelSwizzle[0], TSAlpha);
  EXPECT_TRUE(h._virtualSwizzle);
  EXPECT_FALSE(h._autoreduce);
}

TEST_F(HintsLoad, ItemsCountAndOrder)
{
  {
    // "items" = 2 with Item0 and Item2: the second item is a silent default.
    HintsConfig cfg;
    cfg.hints->Add("items", 2);
    cfg.Item("Item2", "c*");
    cfg.Item("Item0", "a*");
    Log log;
    cfg.Load();
    EXPECT_TRUE(log.lines.empty()) << log.Text();
    ASSERT_EQ(TextureHintsList.Size(), 2);
    EXPECT_STREQ(TextureHintsList[0]._name.Data(), "a*");
    EXPECT_TRUE(IsConstructorHints(TextureHintsList[1]));
    EXPECT_EQ(FindTextureHints("c.paa"), &DefaultTextureHints);
  }
  ClearTextureHints();
  {
    // No "items": every entry, in file order.
    HintsConfig cfg;
    cfg.Item("Zeta", "z*");
    cfg.Item("Alpha", "*");
    cfg.Load();
    ASSERT_EQ(TextureHintsList.Size(), 2);
    EXPECT_STREQ(TextureHintsList[0]._name.Data(), "z*");
    EXPECT_EQ(FindTextureHints("zz.paa"), &TextureHintsList[0]); // the first match wins
    EXPECT_EQ(FindTextureHints("aa.paa"), &TextureHintsList[1]);
  }
  ClearTextureHints();
  {
    // A huge count never allocates more than the entries that are there.
    HintsConfig cfg;
    cfg.hints->Add("items", 2000000000);
    cfg.Item("Item0", "a*");
    cfg.Load();
    EXPECT_LE(TextureHintsList.MaxSize(), 2);
    EXPECT_STREQ(TextureHintsList[0]._name.Data(), "a*");
  }
  ClearTextureHints();
  {
    // A negative count is an error: logged, and the list is not loaded.
    HintsConfig cfg;
    cfg.hints->Add("items", -3);
    cfg.Item("Item0", "a*");
    Log log;
    cfg.Load();
    EXPECT_TRUE(log.Has("Error in statement: arCls.Serialize(\"items\", n, minVersion)")) << log.Text();
    EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"textureHints\",TextureHintsList,0)"));
    EXPECT_EQ(TextureHintsList.Size(), 0);
  }
}

TEST_F(HintsLoad, VersionAndMissingClass)
{
  {
    HintsConfig cfg;
    cfg.Add("version", -1);
    cfg.Item("A", "*");
    cfg.Load();
    EXPECT_EQ(TextureHintsList.Size(), 0); // below version 0: untouched
  }
  {
    // Without the class the list is emptied, and that is no error.
    TextureHints old;
    old._name = "*";
    TextureHintsList.Add(old);
    ParamFile empty;
    Log log;
    EXPECT_TRUE(LoadTextureHints(ParamEntryHandle(&empty, &empty)));
    EXPECT_TRUE(log.lines.empty()) << log.Text();
    EXPECT_EQ(TextureHintsList.Size(), 0);
  }
  // The entry lock of the loader is released again.
  HintsConfig cfg;
  int locks = cfg.GetLockCount();
  cfg.Load();
  EXPECT_EQ(cfg.GetLockCount(), locks);
  RegisterPictureScript();
  RegisterPictureScript(); // safe to call again
}

// Items inherit what they do not set from their bases, however long the
// chain: the nearest base that sets a key gives it (names compare without
// case), a key that no class sets takes its default, a branch off the chain
// sees only its own bases, and a base may be a class outside the hints.
TEST_F(HintsLoad, InheritedKeysComeFromTheNearestBaseThatSetsThem)
{
  const std::string text = R"(
class Common { enableDXT = 0; };
class textureHints
{
  class Item0 { name = "*_a.*"; format = "DXT5"; limitSize = 1024; };
  class Item1: Item0 { name = "*_b.*"; mipmapFilter = "FadeOut"; };
  class Item2: Item1 { name = "*_c.*"; FORMAT = "DXT1"; };
  class Item3: Item2 { name = "*_d.*"; LimitSize = 256; };
  class Item4: Item1 { name = "*_e.*"; };
  class Item5: Common { name = "*_f.*"; };
  class Item6: Item3 { };
};
)";
  ParamFile file;
  QIStrStream in(text.data(), static_cast<int>(text.size()));
  ASSERT_EQ(file.Parse(in), LSNoError);
  LoadTextureHints(ParamEntryHandle(&file, &file));
  ASSERT_EQ(TextureHintsList.Size(), 7);
  struct Expected
  {
    const char *name;
    TexFormat format;
    int limit;
    TexMipmapFilter filter;
    bool dxt;
  };
  const Expected expected[] = {
      {"*_a.*", TexFormDXT5, 1024, TexMipDefault, true},  {"*_b.*", TexFormDXT5, 1024, TexMipFadeOut, true},
      {"*_c.*", TexFormDXT1, 1024, TexMipFadeOut, true},  {"*_d.*", TexFormDXT1, 256, TexMipFadeOut, true},
      {"*_e.*", TexFormDXT5, 1024, TexMipFadeOut, true},  {"*_f.*", TexFormDefault, 4096, TexMipDefault, false},
      {"*_d.*", TexFormDXT1, 256, TexMipFadeOut, true},
  };
  for (int i = 0; i < 7; ++i)
  {
    const TextureHints &h = TextureHintsList[i];
    EXPECT_STREQ(h._name.Data(), expected[i].name) << i;
    EXPECT_EQ(h._format, expected[i].format) << i;
    EXPECT_EQ(h._limitSize, expected[i].limit) << i;
    EXPECT_EQ(h._mipmapFilter, expected[i].filter) << i;
    EXPECT_EQ(h._enableDXT, expected[i].dxt) << i;
    EXPECT_FALSE(h._autoreduce) << i;
  }
}

// A long chain of items that each inherit from the one before: every item
// gets the keys of the first and its own name.
TEST_F(HintsLoad, LongChainOfInheritingItems)
{
  std::string text = "class textureHints {\n";
  const int n = 3000;
  for (int i = 0; i < n; ++i)
  {
    text += "class Item" + std::to_string(i);
    if (i > 0) text += ": Item" + std::to_string(i - 1);
    text += " { name = \"*_k" + std::to_string(i) + ".*\";";
    if (i == 0) text += " format = \"DXT5\"; limitSize = 1024;";
    if (i == n / 2) text += " limitSize = 64;";
    text += " };\n";
  }
  text += "};\n";
  ParamFile file;
  QIStrStream in(text.data(), static_cast<int>(text.size()));
  ASSERT_EQ(file.Parse(in), LSNoError);
  LoadTextureHints(ParamEntryHandle(&file, &file));
  ASSERT_EQ(TextureHintsList.Size(), n);
  for (int i = 0; i < n; ++i)
  {
    const TextureHints &h = TextureHintsList[i];
    ASSERT_STREQ(h._name.Data(), ("*_k" + std::to_string(i) + ".*").c_str());
    ASSERT_EQ(h._format, TexFormDXT5) << i;
    ASSERT_EQ(h._limitSize, i < n / 2 ? 1024 : 64) << i;
    ASSERT_EQ(h._mipmapFilter, TexMipDefault) << i;
  }
}

// A number key (limitSize and the 0-or-1 switches) whose value is not a
// number is an error like an unknown name: its statement and the item's are
// logged, the key takes its default and the keys after it keep theirs. Real
// numbers are read in every form the config text has for them, and a switch
// also reads the words true and false.
TEST_F(HintsLoad, NumberKeysWhoseValueIsNoNumberKeepTheirDefaults)
{
  const std::string limitFailed = "Error in statement: ar.Serialize(\"limitSize\",_limitSize,0,4096)\n"
                                  "Error in statement: valueI.Serialize(arItem)\n";
  const std::string dxtFailed = "Error in statement: ar.Serialize(\"enableDXT\",_enableDXT,0,true)\n"
                                "Error in statement: valueI.Serialize(arItem)\n";
  const std::string autoreduceFailed = "Error in statement: ar.Serialize(\"autoreduce\",_autoreduce,0,false)\n"
                                       "Error in statement: valueI.Serialize(arItem)\n";
  struct Case
  {
    const char *keys; // inside the item, before format = "DXT5"
    int limit;
    bool dxt, autoreduce;
    TexFormat format; // read only when no key before it failed
    std::string log;
  } cases[] = {
    {"limitSize = 512;", 512, true, false, TexFormDXT5, ""},
    {"limitSize = \"1024\";", 1024, true, false, TexFormDXT5, ""},
    {"limitSize = 0x200;", 512, true, false, TexFormDXT5, ""},
    {"limitSize = 300.5;", 300, true, false, TexFormDXT5, ""},
    {"limitSize = \"256.0\";", 256, true, false, TexFormDXT5, "Warning: rounding float value 256\n"},
    {"limitSize = \"abc\";", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize = abc;", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize = \"\";", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize = \"512px\";", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize[] = {512};", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize = @512;", 4096, true, false, TexFormDefault, limitFailed},
    {"class limitSize {};", 4096, true, false, TexFormDefault, limitFailed},
    {"limitSize = 64; enableDXT = 0;", 64, false, false, TexFormDXT5, ""},
    {"limitSize = 64; enableDXT = \"no\";", 64, true, false, TexFormDefault, dxtFailed},
    {"limitSize = 64; autoreduce = true;", 64, true, true, TexFormDXT5, ""},
    {"limitSize = 64; enableDXT = FALSE;", 64, false, false, TexFormDXT5, ""},
    {"limitSize = 64; autoreduce = \"yes\";", 64, true, false, TexFormDXT5, autoreduceFailed},
    {"autoreduce = 1;", 4096, true, true, TexFormDXT5, ""},
  };
  for (const Case &c : cases)
  {
    ClearTextureHints();
    const std::string text =
      std::string("class textureHints { class A { name = \"a*\"; ") + c.keys + " format = \"DXT5\"; }; };\n";
    ParamFile file;
    QIStrStream in(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(file.Parse(in), LSNoError) << c.keys;
    Log log;
    LoadTextureHints(ParamEntryHandle(&file, &file));
    EXPECT_EQ(log.Text(), c.log) << c.keys;
    ASSERT_EQ(TextureHintsList.Size(), 1) << c.keys; // the item stays in the list
    const TextureHints &h = TextureHintsList[0];
    EXPECT_STREQ(h._name.Data(), "a*") << c.keys;
    EXPECT_EQ(h._limitSize, c.limit) << c.keys;
    EXPECT_EQ(h._enableDXT, c.dxt) << c.keys;
    EXPECT_EQ(h._autoreduce, c.autoreduce) << c.keys;
    EXPECT_EQ(h._format, c.format) << c.keys;
  }
}

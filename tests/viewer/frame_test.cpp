// The main frame's toolkit-free parts: the document string and type match,
// the info bar's and size pane's texts, the view bar's lists, the command
// table and its routing, the settings in the profile and dropped files.
#include <gtest/gtest.h>
#include <cctype>
#include <map>
#include <set>
#include "img/Picture/texFormat.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/commandTargets.h"
#include "img/viewer/docTemplate.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/frameSettings.h"
#include "img/viewer/frameTexts.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/viewBarLists.h"
#include "tests/viewer/scriptedViewerHost.h"

namespace
{
// Counts the profile writes that reach the host (the scripted host writes
// its integers as strings).
struct CountingHost : ScriptedViewerHost
{
  int writes = 0;
  bool WriteProfileString(const std::string &section, const std::string &key, const std::string &value) override
  {
    ++writes;
    return ScriptedViewerHost::WriteProfileString(section, key, value);
  }
};
} // namespace

TEST(DocTemplate, DocStringFieldsAndBeyond)
{
  const char *expected[] = {"Texture Viewer",   "", "Untitled", "Textures (*.paa,*.pac)", ".paa;.pac",
                            "morwick.Document", "morwick Document"};
  std::string text = "stale";
  for (int i = 0; i < 7; ++i)
  {
    EXPECT_TRUE(CMySingleDocTemplate::GetDocString(text, i));
    EXPECT_EQ(text, expected[i]) << i;
  }
  for (int beyond : {7, 8, 100, -1})
  {
    text = "stale";
    EXPECT_TRUE(CMySingleDocTemplate::GetDocString(text, beyond));
    EXPECT_EQ(text, "") << beyond;
  }
}

TEST(DocTemplate, MatchDocTypeByExtension)
{
  const struct
  {
    const char *path;
    DocMatchConfidence confidence;
  } cases[] = {
    {"/t/a.paa", DocMatchNative},      {"/t/B.PAC", DocMatchNative},  {"rel/c.PaA", DocMatchNative},
    {"/t/a.tga", DocMatchForeign},     {"/t/a.paa.tga", DocMatchForeign}, {"/t/a.pa", DocMatchForeign},
    {"/t/a.paac", DocMatchForeign},    {"/t/noext", DocMatchForeign}, {"/t/dir.paa/file", DocMatchForeign},
    {"c:\\dir.pac\\file", DocMatchForeign}, {"/t/.paa", DocMatchNative}, {"", DocMatchForeign},
  };
  for (const auto &c : cases) EXPECT_EQ(CMySingleDocTemplate::MatchDocType(c.path), c.confidence) << c.path;
}

TEST(FrameTexts, ColourPixelAndSizeLines)
{
  EXPECT_EQ(ColorLineText(AverageLabel, 128, 64, 0, false), "Avg: 128,64,0");
  EXPECT_EQ(ColorLineText(AverageLabel, 128, 64, 0, true), "Avg: 0.502,0.251,0.000");
  EXPECT_EQ(ColorLineText(MaximumLabel, 255, 1, 254, true), "Max: 1.000,0.004,0.996");
  EXPECT_EQ(ColorLineText(MaximumLabel, 255, 255, 255, false), "Max: 255,255,255");
  // No colour (nothing shown): the label alone, in either way of showing.
  EXPECT_EQ(ColorLineText(MaximumLabel, -1, -1, -1, false), "Max: -");
  EXPECT_EQ(ColorLineText(AverageLabel, -1, -1, -1, true), "Avg: -");

  EXPECT_EQ(PixelLineText(10, 20, 255, 0, 0, 128, false), "10,20: 255,0,0  128");
  EXPECT_EQ(PixelLineText(10, 20, 255, 0, 0, 128, true), "10,20: 1.000,0.000,0.000  0.502");
  EXPECT_EQ(PixelLineText(0, 0, 0, 0, 0, 0, false), "0,0: 0,0,0  0");
  // A negative x, red or alpha clears the line.
  EXPECT_EQ(PixelLineText(-1, 20, 255, 0, 0, 128, false), "");
  EXPECT_EQ(PixelLineText(10, 20, -1, 0, 0, 128, false), "");
  EXPECT_EQ(PixelLineText(10, 20, 255, 0, 0, -1, true), "");

  EXPECT_EQ(SizePaneText(128, 128, 256, 256), "128x128 of 256x256");
  EXPECT_EQ(SizePaneText(0, 0, 0, 0), "0x0 of 0x0");
}

TEST(ViewBarLists, OrderDataAndFirstItems)
{
  std::vector<ViewBarItem> left = ModeListItems(false), right = ModeListItems(true);
  const std::vector<std::pair<std::string, int>> leftExpected = {
    {"RGBA", 2},      {"RGB", 1},       {"Alpha", 4},     {"RGB - DR Compressed", 3},
    {"Channel R", 5}, {"Channel G", 6}, {"Channel B", 7}, {"DXT Sectors", 8}};
  ASSERT_EQ(left.size(), leftExpected.size());
  for (size_t i = 0; i < left.size(); ++i)
  {
    EXPECT_EQ(left[i].text, leftExpected[i].first) << i;
    EXPECT_EQ(left[i].data, leftExpected[i].second) << i;
  }
  ASSERT_EQ(right.size(), leftExpected.size() + 2);
  EXPECT_EQ(right.front().text, "None");
  EXPECT_EQ(right.front().data, 0);
  EXPECT_EQ(right.back().text, "RGB Difference");
  EXPECT_EQ(right.back().data, 9);
  for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(right[i + 1].data, left[i].data);

  std::vector<ViewBarItem> formats = FormatListItems();
  const std::vector<std::pair<std::string, int>> formatExpected = {
    {"ARGB8888", 3}, {"DXT1", 5}, {"DXT3", 7}, {"DXT5", 9}, {"ARGB1555", 1}, {"ARGB4444", 2}, {"AI88", 4}};
  ASSERT_EQ(formats.size(), formatExpected.size());
  for (size_t i = 0; i < formats.size(); ++i)
  {
    EXPECT_EQ(formats[i].text, formatExpected[i].first) << i;
    EXPECT_EQ(formats[i].data, formatExpected[i].second) << i;
  }
}

TEST(ViewBarLists, SourceFormatAndSelectionFallbacks)
{
  // Formats the list offers select their item; the others (P8, DXT2, DXT4,
  // the default format) show ARGB8888.
  const std::pair<int, int> cases[] = {{TexFormARGB8888, 0}, {TexFormDXT1, 1}, {TexFormDXT3, 2},
                                       {TexFormDXT5, 3},     {TexFormARGB1555, 4}, {TexFormARGB4444, 5},
                                       {TexFormAI88, 6},     {TexFormP8, 0},   {TexFormDXT2, 0},
                                       {TexFormDXT4, 0},     {TexFormDefault, 0}, {42, 0}};
  for (auto [format, index] : cases) EXPECT_EQ(SourceFormatListIndex(format), index) << format;

  EXPECT_EQ(SelectedMode(-1), 0);
  EXPECT_EQ(SelectedMode(9), 9);
  EXPECT_EQ(SelectedMode(0), 0);
  EXPECT_EQ(SelectedFormat(-1), TexFormARGB8888);
  EXPECT_EQ(SelectedFormat(TexFormAI88), TexFormAI88);
  EXPECT_FALSE(RightFormatEnabled(0));
  EXPECT_TRUE(RightFormatEnabled(1));
  EXPECT_TRUE(RightFormatEnabled(9));
}

TEST(CommandTable, IdsPromptsAndKeys)
{
  const struct
  {
    int id;
    const char *prompt; // null: the program's own wording
  } expected[] = {
    {57601, nullptr},
    {57603, nullptr},
    {32820, "Reload the file\nReload"},
    {57604, nullptr},
    {32831, "Set SCC Bindings and Options"},
    {32828, "Store changes made in the file"},
    {32829, "Lock the file for editing"},
    {32830, "Get latest version of the file"},
    {32825, "Procedural texture creation tool\nProcedural"},
    {32821, "Open next file in the same folder\nNextFile"},
    {32822, "Open previous file in the same folder\nPrevFile"},
    {57616, nullptr},
    {57665, nullptr},
    {32826, "Procedural filtering\nProcFilter"},
    {32777, "Move to previous set."},
    {32776, "Move to next set."},
    {32811, "Create or resample all mipmap levels, controlled by default config."},
    {32816, "Normal mipmap filtering."},
    {32814, "Smaller mipmaps fade away."},
    {32817, ""},
    {32834, ""},
    {32836, ""},
    {59393, nullptr},
    {32823, "Show or hide the info bar\nToggle InfoBar"},
    {32824, "Show or hide the view bar\nToggle ViewBar"},
    {32780, "Zoom in view."},
    {32781, "Zoom out view."},
    {32835, ""},
    {57664, nullptr},
  };
  for (const auto &e : expected)
  {
    const CommandInfo *c = FindCommand(e.id);
    ASSERT_NE(c, nullptr) << e.id;
    if (e.prompt) EXPECT_STREQ(c->prompt, e.prompt) << e.id;
    else EXPECT_STRNE(c->prompt, "") << e.id;
  }
  std::set<int> ids;
  std::multiset<std::string> keys;
  for (const CommandInfo &c : CommandTable())
  {
    EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
    if (*c.key) keys.insert(c.key);
  }
  EXPECT_EQ(keys, (std::multiset<std::string>{"Ctrl+O", "Ctrl+S", "Num+", "Down", "F5", "PgDown", "PgUp", "Num-",
                                               "Up"}));
  const std::pair<int, const char *> keyOf[] = {{57601, "Ctrl+O"}, {57603, "Ctrl+S"}, {32780, "Num+"},
                                               {32776, "Down"},    {32820, "F5"},     {32821, "PgDown"},
                                               {32822, "PgUp"},    {32781, "Num-"},   {32777, "Up"}};
  for (auto [id, key] : keyOf) EXPECT_STREQ(FindCommand(id)->key, key) << id;
  // The menu bar reads File, Edit, Layers, View, Help; the preview kinds sit
  // in a submenu of Layers, the source control commands in one of File.
  EXPECT_STREQ(FindCommand(32816)->menu, "Layers/P&review");
  EXPECT_STREQ(FindCommand(32831)->menu, "File/Source &control");
  EXPECT_STREQ(FindCommand(32826)->menu, "Edit");
  EXPECT_STREQ(FindCommand(57664)->menu, "Help");

  EXPECT_EQ(PromptStatusTip("Reload the file\nReload"), "Reload the file");
  EXPECT_EQ(PromptToolTip("Reload the file\nReload"), "Reload");
  EXPECT_EQ(PromptStatusTip("Zoom in view."), "Zoom in view.");
  EXPECT_EQ(PromptToolTip("Zoom in view."), "");
}

namespace
{
// The mnemonics of an item's text: the characters after a single "&"
// ("&&" stands for the ampersand itself), in lower case.
std::string Mnemonics(const std::string &label)
{
  std::string found;
  for (size_t i = 0; i + 1 < label.size(); ++i)
    if (label[i] == '&')
    {
      if (label[i + 1] != '&') found += static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
      ++i;
    }
  return found;
}
} // namespace

TEST(CommandTable, EveryItemOfAMenuHasAMnemonicOfItsOwn)
{
  EXPECT_EQ(Mnemonics("Nex&t file"), "t");
  EXPECT_EQ(Mnemonics("Salt && &pepper"), "p");
  EXPECT_EQ(Mnemonics("Recent"), "");

  // The items of each menu: its commands and its submenus, each submenu
  // counted once (by the last part of its path).
  std::map<std::string, std::set<std::string>> items; // menu -> the texts of its items
  for (const CommandInfo &c : CommandTable())
  {
    items[c.menu].insert(c.label);
    std::string path = c.menu;
    for (size_t slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/'))
    {
      items[path.substr(0, slash)].insert(path.substr(slash + 1));
      path.resize(slash);
    }
  }
  for (const auto &[menu, labels] : items)
  {
    std::map<char, std::string> taken;
    for (const std::string &label : labels)
    {
      std::string keys = Mnemonics(label);
      ASSERT_EQ(keys.size(), 1u) << menu << ": " << label;
      auto [at, fresh] = taken.emplace(keys[0], label);
      EXPECT_TRUE(fresh) << menu << ": " << label << " and " << at->second << " share '" << keys[0] << "'";
    }
  }
  // Alt+F then X exits.
  EXPECT_EQ(Mnemonics(FindCommand(IdAppExit)->label), "x");
}

namespace
{
// A target that handles a fixed set of ids and records what reached it.
struct RecordingTarget : CommandTarget
{
  std::string name;
  std::set<int> handles;
  bool enabled = true;
  std::vector<std::string> *log;
  RecordingTarget(std::string n, std::set<int> h, std::vector<std::string> *l)
    : name(std::move(n)), handles(std::move(h)), log(l)
  {
  }
  bool OnCommand(int id) override
  {
    if (!handles.count(id)) return false;
    log->push_back(name + ":" + std::to_string(id));
    return true;
  }
  bool OnUpdateCommand(int id, CommandState &state) override
  {
    if (!handles.count(id)) return false;
    state.enabled = enabled;
    return true;
  }
};
} // namespace

TEST(CommandRouting, ViewThenDocumentThenFrameThenApplication)
{
  std::vector<std::string> log;
  RecordingTarget view("view", {1, 2}, &log), doc("doc", {2, 3}, &log), frame("frame", {3, 4}, &log),
    app("app", {4, 5, 3}, &log);
  CommandTarget *order[] = {&view, &doc, &frame, &app};
  for (int id : {1, 2, 3, 4, 5}) EXPECT_TRUE(RouteCommand(order, id));
  EXPECT_EQ(log, (std::vector<std::string>{"view:1", "view:2", "doc:3", "frame:4", "app:5"}));
  EXPECT_FALSE(RouteCommand(order, 6));
  EXPECT_FALSE(RouteUpdateCommand(order, 6).enabled);

  // The first target with an update handler decides the state.
  doc.enabled = false;
  EXPECT_FALSE(RouteUpdateCommand(order, 3).enabled);
  EXPECT_TRUE(RouteUpdateCommand(order, 5).enabled);
  // Without the document, its commands reach the later targets.
  CommandTarget *noDoc[] = {&view, nullptr, &frame, &app};
  log.clear();
  EXPECT_TRUE(RouteCommand(noDoc, 3));
  EXPECT_EQ(log, (std::vector<std::string>{"frame:3"}));
}

TEST(CommandRouting, DocumentAndViewTargets)
{
  ScriptedViewerHost host;
  CMorwickDoc doc(host);
  doc.NewDocument();
  DocumentCommandTarget docTarget(doc);
  CommandState state;
  // An untitled empty document has nothing to reload or save; open is there.
  for (int id : {IdFileReload, IdFileSave, IdFileSaveAs})
  {
    state = {true, false};
    ASSERT_TRUE(docTarget.OnUpdateCommand(id, state)) << id;
    EXPECT_FALSE(state.enabled) << id;
  }
  for (int id : {IdFileOpen, IdFileNext, IdFilePrev})
  {
    state = {};
    EXPECT_TRUE(docTarget.OnUpdateCommand(id, state)) << id;
    EXPECT_TRUE(state.enabled) << id;
  }
  // The application's and the frame's commands are not the document's.
  for (int id : {int(IdAppAbout), int(IdFileNew), int(IdViewRgb01), int(IdZoomIn), int(IdSccCheckIn)})
    EXPECT_FALSE(docTarget.OnUpdateCommand(id, state)) << id;
  // File > Open asks for a name; cancelled, nothing else happens.
  EXPECT_TRUE(docTarget.OnCommand(IdFileOpen));
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_TRUE(host.prompts[0].open);
}

TEST(FrameSettings, FlagWrittenOnlyWhenItChanges)
{
  CountingHost host;
  ProfileFlag flag(ProfileKey::ViewSection, ProfileKey::DisplayRgb01);
  EXPECT_FALSE(flag.Read(host));
  EXPECT_EQ(host.writes, 0);
  // An absent value reads as off, so storing off changes nothing.
  for (int i = 0; i < 5; ++i) flag.Store(host, false);
  EXPECT_EQ(host.writes, 0);
  flag.Store(host, true);
  flag.Store(host, true);
  EXPECT_EQ(host.writes, 1);
  flag.Store(host, false);
  flag.Store(host, true);
  EXPECT_EQ(host.writes, 3);
  EXPECT_EQ(host.profile["View/DisplayRGB01"], "1");

  // A later run reads it back and does not write it again.
  ProfileFlag again(ProfileKey::ViewSection, ProfileKey::DisplayRgb01);
  EXPECT_TRUE(again.Read(host));
  again.Store(host, true);
  EXPECT_EQ(host.writes, 3);
  host.profile["View/DisplayRGB01"] = "7";
  EXPECT_TRUE(again.Read(host)); // any value but 0 is on
}

TEST(FrameSettings, RecentFileListRoundTrip)
{
  CountingHost host;
  RecentFileList list(4);
  list.Load(host);
  EXPECT_TRUE(list.Paths().empty());
  for (const char *p : {"/a.paa", "/b.paa", "/c.tga", "/d.pac", "/e.png"}) list.Add(host, p);
  EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/e.png", "/d.pac", "/c.tga", "/b.paa"}));
  // An entry opened again moves to the front.
  list.Add(host, "/c.tga");
  EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/c.tga", "/e.png", "/d.pac", "/b.paa"}));
  EXPECT_EQ(host.profile["Recent File List/File1"], "/c.tga");
  EXPECT_EQ(host.profile["Recent File List/File4"], "/b.paa");
  // The front entry again changes nothing, so nothing is written.
  int writes = host.writes;
  list.Add(host, "/c.tga");
  EXPECT_EQ(host.writes, writes);
  // Paths compare exactly.
  list.Add(host, "/C.TGA");
  EXPECT_EQ(list.Paths().size(), 4u);
  EXPECT_EQ(list.Paths()[1], "/c.tga");

  RecentFileList restarted(4);
  restarted.Load(host);
  EXPECT_EQ(restarted.Paths(), list.Paths());
  restarted.Remove(host, 0);
  restarted.Remove(host, 9); // outside the list: nothing
  RecentFileList third(4);
  third.Load(host);
  EXPECT_EQ(third.Paths(), (std::vector<std::string>{"/c.tga", "/e.png", "/d.pac"}));
}

TEST(FrameSettings, DroppedNamesWithADotAreOpened)
{
  EXPECT_EQ(DroppedFilesToOpen({"/t/a.paa", "/t/noext", "/t.d/file", "/t/b.tga", "README"}),
            (std::vector<std::string>{"/t/a.paa", "/t.d/file", "/t/b.tga"}));
  EXPECT_TRUE(DroppedFilesToOpen({}).empty());
}

/*
 * Holds the fixed table of commands from which menus, keys and prompts can be built, and passes a
 * command id along a list of targets until one takes it. Running a command and asking for its
 * state walk the same order, so the target that answers for the state should be the one that runs
 * the command. The table plays no part in routing: an id without a row, such as 57617, is still
 * offered to the targets.
 */
#include "img/viewer/commandTable.h"

namespace
{
// The menu paths carry "&" mnemonics too, as in "Layers/P&review", so rows of one submenu must
// spell the path alike, and a comparison has to allow for the mark.
constexpr CommandInfo Commands[] = {
  {IdFileNew, "File", "&New", "", "Start an empty texture\nNew", false},
  {IdFileOpen, "File", "&Open...", "Ctrl+O", "Open a texture file\nOpen", false},
  {IdFileSave, "File", "&Save", "Ctrl+S", "Save the texture\nSave", false},
  {IdFileReload, "File", "&Reload", "F5", "Reload the file\nReload", false},
  {IdFileSaveAs, "File", "Save &As...", "", "Save the texture under a new name\nSave As", false},
  {IdSccProperties, "File/Source &control", "&Properties...", "", "Set SCC Bindings and Options", false},
  {IdSccCheckIn, "File/Source &control", "Check &in", "", "Store changes made in the file", false},
  {IdSccCheckOut, "File/Source &control", "Check &out", "", "Lock the file for editing", false},
  {IdSccGetLatest, "File/Source &control", "&Get latest version", "", "Get latest version of the file", false},
  {IdProceduralTexture, "File", "Create &procedural texture...", "",
   "Procedural texture creation tool\nProcedural", false},
  {IdFileNext, "File", "Nex&t file", "PgDown", "Open next file in the same folder\nNextFile", false},
  {IdFilePrev, "File", "Pre&vious file", "PgUp", "Open previous file in the same folder\nPrevFile", false},
  {IdFileRecent1, "File", "Recent &file", "", "Open this file", false},
  {IdAppExit, "File", "E&xit", "", "Quit the program\nExit", false},
  {IdProceduralFilter, "Edit", "&Filter...", "", "Procedural filtering\nProcFilter", false},
  {IdPrevLayer, "Layers", "&Previous layer", "Up", "Move to previous set.", false},
  {IdNextLayer, "Layers", "&Next layer", "Down", "Move to next set.", false},
  {IdPreviewMipmapsHints, "Layers", "Preview &all layers", "",
   "Create or resample all mipmap levels, controlled by default config.", false},
  {IdPreviewMipmapsDefault, "Layers/P&review", "&Normal", "", "Normal mipmap filtering.", false},
  {IdPreviewMipmapsFadeOut, "Layers/P&review", "&Detail", "", "Smaller mipmaps fade away.", false},
  {IdPreviewMipmapsNormalMap, "Layers/P&review", "Normal &map", "", "", false},
  {IdPreviewMipmapsNormalMapFade, "Layers/P&review", "Normalised normal map with &fading", "", "", false},
  {IdPreviewMipmapsAlphaNoise, "Layers/P&review", "&Colour texture and alpha channel", "", "", false},
  {IdViewStatusBar, "View", "&Status bar", "", "Show or hide the status bar\nToggle StatusBar", true},
  {IdViewInfoBar, "View", "&Info bar", "", "Show or hide the info bar\nToggle InfoBar", true},
  {IdViewViewBar, "View", "&View bar", "", "Show or hide the view bar\nToggle ViewBar", true},
  {IdZoomIn, "View", "&Zoom in", "Num+", "Zoom in view.", false},
  {IdZoomOut, "View", "Zoom &out", "Num-", "Zoom out view.", false},
  {IdViewRgb01, "View", "&Colours as 0-1", "", "", true},
  {IdAppAbout, "Help", "&About morwick...", "", "Show the program's name and version\nAbout", false},
};
} // namespace

std::span<const CommandInfo> CommandTable() { return Commands; }

// Matches the exact id, so of the recent files only 57616 is found; 57617 to 57619 give null, as
// does IdSizePane.
const CommandInfo *FindCommand(int id)
{
  for (const CommandInfo &c : Commands)
    if (c.id == id) return &c;
  return nullptr;
}

// Without a "\n" the search gives npos and substr keeps the whole text: "Zoom in view." is all
// status tip.
std::string PromptStatusTip(const char *prompt)
{
  std::string text(prompt);
  return text.substr(0, text.find('\n'));
}

// "Open a texture file\nOpen" gives "Open"; a prompt without a "\n" has no tooltip.
std::string PromptToolTip(const char *prompt)
{
  std::string text(prompt);
  size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

// Stops at the first target that answers true, so later ones never see the command.
bool RouteCommand(std::span<CommandTarget *const> order, int id)
{
  for (CommandTarget *target : order)
    if (target && target->OnCommand(id)) return true;
  return false;
}

CommandState RouteUpdateCommand(std::span<CommandTarget *const> order, int id)
{
  for (CommandTarget *target : order)
  {
    // A fresh state for each target, so that nothing written by a target that then declines
    // reaches the answer.
    CommandState state;
    if (target && target->OnUpdateCommand(id, state)) return state;
  }
  return CommandState();
}

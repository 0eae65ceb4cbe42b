#pragma once
#include <span>
#include <string>
#include "img/viewer/documentStrings.h" // the document's command ids
#include "img/viewer/morwickView.h"     // the view's command ids

// The program's commands: ids (the frame's and the application's here, the
// view's and the document's with them), menu places, keys and status-bar prompts,
// and the order in which a command looks for its handler.
enum MainCommandId
{
  IdFileNew = 57600,
  IdFileRecent1 = 57616, // 57616..57619: the four recent files
  IdAppExit = 57665,
  IdAppAbout = 57664,
  IdSccProperties = 32831,
  IdSccCheckIn = 32828,
  IdSccCheckOut = 32829,
  IdSccGetLatest = 32830,
  IdViewStatusBar = 59393,
  IdViewInfoBar = 32823,
  IdViewViewBar = 32824,
  IdViewRgb01 = 32835,
  // The size pane of the status bar, updated like a command.
  IdSizePane = 59142,
};
constexpr int RecentFileCount = 4;

// A key of the accelerator table, in the toolkit's portable key text;
// "Num+" and "Num-" are the numeric pad's plus and minus.
struct CommandInfo
{
  int id;
  const char *menu;   // the menu path, "/" between submenus ("File/Source control")
  const char *label;  // the item's text, "&" before the mnemonic
  const char *key;    // empty without a key
  const char *prompt; // "status tip\ntooltip"; empty without a prompt
  bool checkable;
};

// Every command in menu order. The recent files are one entry (57616) that
// stands for the whole list.
std::span<const CommandInfo> CommandTable();
const CommandInfo *FindCommand(int id);
// The status tip (before the "\n") and the tooltip (after it) of a prompt.
std::string PromptStatusTip(const char *prompt);
std::string PromptToolTip(const char *prompt);

// What an update handler says of a command.
struct CommandState
{
  bool enabled = false;
  bool checked = false;
};

// A part of the program that handles commands (view, document, frame,
// application).
class CommandTarget
{
public:
  virtual ~CommandTarget() = default;
  // Runs the command; false when this target has no handler for it.
  virtual bool OnCommand(int id) = 0;
  // Fills the state; false when this target has no handler for it. A target
  // that handles a command without an update handler answers it enabled.
  virtual bool OnUpdateCommand(int id, CommandState &state) = 0;
};

// The targets in routing order: view, document, frame, application (a null
// entry is skipped). The first target that has a handler takes the command;
// a command without any handler is disabled and does nothing.
bool RouteCommand(std::span<CommandTarget *const> order, int id);
CommandState RouteUpdateCommand(std::span<CommandTarget *const> order, int id);

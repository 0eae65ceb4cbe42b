#pragma once
#include <functional>
#include <string>

class DynamicLibraries;

// What the viewer's toolkit-free core (document, view model, frame texts)
// asks of its surroundings. The windowed program answers with its widgets;
// the console host (conversion mode, no display) writes messages to standard
// error; tests script the answers. The core never calls a toolkit directly.
class ViewerHost
{
public:
  virtual ~ViewerHost() = default;

  // --- messages
  // A message box with an OK button.
  virtual void ShowMessage(const std::string &text) = 0;
  enum class Answer
  {
    Yes,
    No,
    Cancel,
  };
  // A question with Yes, No and Cancel buttons.
  virtual Answer AskYesNoCancel(const std::string &text) = 0;
  // Writes the text to standard error as given (no line end added).
  virtual void WriteStandardError(const std::string &text) = 0;

  // --- file prompts
  struct FilePrompt
  {
    bool open = true;             // an open dialog, else a save dialog
    std::string title;            // empty: the toolkit's own title
    std::string defaultExtension; // appended (with a dot) to a name without one
    std::string initialName;      // the proposed path or name
    std::string initialFolder;    // where the dialog starts; empty: the toolkit's own choice
    // "Name|*.a;*.b|Other|*.c||": name and pattern fields, ended by "||";
    // FileFilterToToolkit (img/viewer/fileFilter.h) converts it.
    std::string filter;
    bool fileMustExist = false; // open: only existing files can be chosen
    bool pathMustExist = false; // save: the folder must exist
  };
  // True with the chosen path; false when the prompt was cancelled.
  virtual bool PromptFileName(const FilePrompt &prompt, std::string &path) = 0;

  // --- busy state and the frame
  // Calls nest: the cursor is back when every Begin has had its End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // The message pane of the status bar.
  virtual void SetStatusText(const std::string &text) = 0;
  enum class ViewUpdate
  {
    // Views keep the level they show where the new layers have it, else
    // show the top level.
    Opened,   // a document was opened or created: the format lists follow its first layer
    Changed,  // the layers changed in place (previews, a save's reload)
    TopLevel, // the top level was made or changed (generation, filter): views show it
    Loading,  // the layers were emptied for a file being read: views show none, and
              // keep their place for the levels to come (then Opened)
  };
  virtual void UpdateViews(ViewUpdate what) = 0;
  // The frame's format lists select the TexFormat value a texture was read
  // from (0 without a picture); nothing is notified.
  virtual void SelectSourceFormat(int texFormat) = 0;
  // The document's title, path or modified flag changed (the frame's
  // caption).
  virtual void DocumentTitleChanged(const std::string &title, bool modified) = 0;
  // A path that was opened or saved under its name goes to the front of the
  // recent-file list.
  virtual void AddToRecentFileList(const std::string &path) = 0;

  // --- settings
  // The user profile: sections and keys as the program names them.
  virtual int GetProfileInt(const std::string &section, const std::string &key, int defaultValue) = 0;
  virtual std::string GetProfileString(const std::string &section, const std::string &key,
                                       const std::string &defaultValue) = 0;
  // Written at once (atomically); false when the profile cannot be written.
  virtual bool WriteProfileInt(const std::string &section, const std::string &key, int value) = 0;
  virtual bool WriteProfileString(const std::string &section, const std::string &key, const std::string &value) = 0;
  // A machine-wide value, e.g. ("HKEY_LOCAL_MACHINE\\Software\\...", "configPath").
  virtual bool ReadMachineValue(const std::string &keyPath, const std::string &valueName, std::string &value) = 0;

  // --- work handed back to the window's thread
  // True when tasks posted with PostToWindowThread run from an event loop on
  // the window's thread: the core then reads a file on a thread of its own
  // while the window stays alive. Without one, it reads in line.
  virtual bool PostsToWindowThread() const = 0;
  // Runs task on the window's thread once its event loop comes to it; called
  // from any thread.
  virtual void PostToWindowThread(std::function<void()> task) = 0;

  // --- input state
  // Shift and Ctrl are both held down.
  virtual bool IsShiftCtrlDown() = 0;

  // --- shared libraries loaded at run time (platform/dynamicLibrary.h)
  virtual DynamicLibraries &Libraries() = 0;
};

// Holds the wait cursor for a scope.
class WaitCursor
{
  ViewerHost &_host;

public:
  explicit WaitCursor(ViewerHost &host) : _host(host) { _host.BeginWaitCursor(); }
  ~WaitCursor() { _host.EndWaitCursor(); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

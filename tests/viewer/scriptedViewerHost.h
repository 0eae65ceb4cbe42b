#pragma once
#include "img/viewer/viewerHost.h"
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A host for tests: it records everything the core shows or asks, and
// answers prompts and questions from queues the test fills beforehand (an
// empty queue cancels).
class ScriptedViewerHost : public ViewerHost
{
public:
  // --- what the core did
  std::vector<std::string> messages;       // message boxes, in order
  std::vector<std::string> questions;
  std::vector<FilePrompt> prompts;
  std::vector<std::string> statusTexts;
  std::vector<ViewUpdate> viewUpdates;
  std::vector<int> selectedFormats;
  std::vector<std::string> titles;         // with a "*" while modified
  std::vector<std::string> recentFiles;    // in the order they were added
  std::string standardError;
  int waitDepth = 0;     // open wait cursors now
  int waitCursors = 0;   // wait cursors begun so far
  std::map<std::string, std::string> profile;  // "section/key" -> value
  std::map<std::string, std::string> machine;  // "key path/value" -> value
  bool shiftCtrlDown = false;

  // --- the answers, taken from the front
  std::deque<std::string> promptAnswers; // the chosen path of each prompt
  std::deque<Answer> questionAnswers;

  // Called on every view update, e.g. to drive a view model.
  std::function<void(ViewUpdate)> onUpdateViews;

  void ShowMessage(const std::string &text) override { messages.push_back(text); }
  Answer AskYesNoCancel(const std::string &text) override;
  void WriteStandardError(const std::string &text) override { standardError += text; }
  bool PromptFileName(const FilePrompt &prompt, std::string &path) override;
  void BeginWaitCursor() override { ++waitDepth; ++waitCursors; }
  void EndWaitCursor() override { --waitDepth; }
  void SetStatusText(const std::string &text) override { statusTexts.push_back(text); }
  void UpdateViews(ViewUpdate what) override;
  void SelectSourceFormat(int texFormat) override { selectedFormats.push_back(texFormat); }
  void DocumentTitleChanged(const std::string &title, bool modified) override
  {
    titles.push_back(title + (modified ? "*" : ""));
  }
  void AddToRecentFileList(const std::string &path) override { recentFiles.push_back(path); }
  int GetProfileInt(const std::string &section, const std::string &key, int defaultValue) override;
  std::string GetProfileString(const std::string &section, const std::string &key,
                               const std::string &defaultValue) override;
  bool WriteProfileInt(const std::string &section, const std::string &key, int value) override;
  bool WriteProfileString(const std::string &section, const std::string &key, const std::string &value) override;
  bool ReadMachineValue(const std::string &keyPath, const std::string &valueName, std::string &value) override;
  bool IsShiftCtrlDown() override { return shiftCtrlDown; }
  // Posted tasks, from any thread, wait for RunPostedTasks: with postsTasks
  // set the core reads files off the test's thread.
  bool postsTasks = false;
  bool PostsToWindowThread() const override { return postsTasks; }
  void PostToWindowThread(std::function<void()> task) override;
  // Runs the tasks posted so far, in order, on the calling thread; the
  // count run.
  int RunPostedTasks();
  // The system's loader unless a test sets its own.
  DynamicLibraries *libraries = nullptr;
  DynamicLibraries &Libraries() override;

private:
  std::mutex _postedMutex;
  std::deque<std::function<void()>> _posted;
};

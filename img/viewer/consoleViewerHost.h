#pragma once
#include "img/viewer/viewerHost.h"

// The host without a display (conversion mode, or no display to open):
// message boxes go to standard error, prompts are cancelled, questions
// answered Cancel so that nothing is lost, and the frame's parts do nothing.
// The profile and the machine registry are the INI files of the platform.
class ConsoleViewerHost : public ViewerHost
{
  int _waitDepth = 0;
  std::string _statusText;

public:
  void ShowMessage(const std::string &text) override;
  Answer AskYesNoCancel(const std::string &text) override;
  void WriteStandardError(const std::string &text) override;
  bool PromptFileName(const FilePrompt &prompt, std::string &path) override;
  void BeginWaitCursor() override { ++_waitDepth; }
  void EndWaitCursor() override { if (_waitDepth > 0) --_waitDepth; }
  void SetStatusText(const std::string &text) override { _statusText = text; }
  void UpdateViews(ViewUpdate) override {}
  void SelectSourceFormat(int) override {}
  void DocumentTitleChanged(const std::string &, bool) override {}
  void AddToRecentFileList(const std::string &) override {}
  int GetProfileInt(const std::string &section, const std::string &key, int defaultValue) override;
  std::string GetProfileString(const std::string &section, const std::string &key,
                               const std::string &defaultValue) override;
  bool WriteProfileInt(const std::string &section, const std::string &key, int value) override;
  bool WriteProfileString(const std::string &section, const std::string &key, const std::string &value) override;
  bool ReadMachineValue(const std::string &keyPath, const std::string &valueName, std::string &value) override;
  // No event loop: files are read in line.
  bool PostsToWindowThread() const override { return false; }
  void PostToWindowThread(std::function<void()> task) override { task(); }
  bool IsShiftCtrlDown() override { return false; }
  DynamicLibraries &Libraries() override;

  int WaitDepth() const { return _waitDepth; }
  const std::string &StatusText() const { return _statusText; }
};

// The user profile of the viewer: $XDG_CONFIG_HOME/Haldrune/morwick.ini.
std::string ViewerProfilePath();
// A profile integer as the profile reads it: an optional sign and decimal
// digits after leading blanks, saturating to 32 bits; defaultValue when the
// text holds no number.
int ParseProfileInt(const std::string &text, int defaultValue);

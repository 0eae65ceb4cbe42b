#pragma once
#include "img/viewer/consoleViewerHost.h"

class QWidget;

// The frame's parts that the document drives; the main window implements
// them.
class ViewerHostFrame
{
public:
  virtual ~ViewerHostFrame() = default;
  virtual void SetStatusText(const std::string &text) = 0;
  virtual void UpdateViews(ViewerHost::ViewUpdate what) = 0;
  virtual void SelectSourceFormat(int texFormat) = 0;
  virtual void DocumentTitleChanged(const std::string &title, bool modified) = 0;
  virtual void AddToRecentFileList(const std::string &path) = 0;
};

// The windowed program's host: message boxes, file dialogs, the wait cursor
// and the keyboard state through Qt; the user profile, the machine registry
// and shared libraries as the console host has them; the frame's parts
// handed to the main window once it exists (ignored before).
class QtViewerHost : public ConsoleViewerHost
{
  QWidget *_window = nullptr;
  ViewerHostFrame *_frame = nullptr;
  int _waitDepth = 0;

public:
  // The window that owns the dialogs, and the frame; null to detach.
  void SetFrame(QWidget *window, ViewerHostFrame *frame);
  QWidget *Window() const { return _window; }

  void ShowMessage(const std::string &text) override;
  Answer AskYesNoCancel(const std::string &text) override;
  bool PromptFileName(const FilePrompt &prompt, std::string &path) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void SetStatusText(const std::string &text) override;
  void UpdateViews(ViewUpdate what) override;
  void SelectSourceFormat(int texFormat) override;
  void DocumentTitleChanged(const std::string &title, bool modified) override;
  void AddToRecentFileList(const std::string &path) override;
  bool PostsToWindowThread() const override { return true; }
  void PostToWindowThread(std::function<void()> task) override;
  bool IsShiftCtrlDown() override;

  // An error message box with its own caption (the source-control
  // provider's messages).
  void ShowError(const std::string &caption, const std::string &text);
};

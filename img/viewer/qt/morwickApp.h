#pragma once
#include <memory>
#include <string>
#include "img/viewer/commandTable.h"
#include "img/viewer/frameSettings.h"
#include "img/viewer/startup.h"
#include "img/viewer/qt/qtViewerHost.h"

class CMainFrame;
class CMorwickDoc;
class QApplication;

// The windowed program: the Qt application, the host, the one document and
// the main window, the idle pass, the application's commands (about, new,
// open, the recent files, exit) and the end of the run.
class CMorwickApp : public WindowedFrontEnd, public CommandTarget
{
public:
  // The arguments stay with the toolkit for its own options.
  CMorwickApp(int &argc, char **argv);
  ~CMorwickApp() override;

  // WindowedFrontEnd: uses the running QApplication when there is one.
  bool OpenDisplay() override;
  ViewerHost &Host() override { return _host; }
  int Run(const std::string &fileToOpen) override;

  // The window with its document: the file opened, or an empty document;
  // shown, accepting drops. False when the window cannot be made.
  bool InitInstance(const std::string &fileToOpen);
  // Copies the current layer's size into the frame's status fields and runs
  // the update handlers.
  void OnIdle();
  // Closes the window; the exit status.
  int ExitInstance();
  void OnAppAbout();
  // The open-file road of the program: the document loads the file again
  // even when it is the current one.
  bool OpenDocumentFile(const std::string &path);

  CMainFrame *MainFrame() const { return _frame.get(); }
  CMorwickDoc *Document() const { return _doc.get(); }
  QtViewerHost &QtHost() { return _host; }
  RecentFileList &RecentFiles() { return _recentFiles; }

  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState &state) override;

private:
  int &_argc;
  char **_argv;
  std::unique_ptr<QApplication> _ownApp;
  QtViewerHost _host;
  RecentFileList _recentFiles{RecentFileCount};
  std::unique_ptr<CMorwickDoc> _doc;
  std::unique_ptr<CMainFrame> _frame;
  bool _inIdle = false;
};

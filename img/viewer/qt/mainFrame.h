#pragma once
#include <QMainWindow>
#include <map>
#include <memory>
#include "img/viewer/commandTargets.h"
#include "img/viewer/frameSettings.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/viewServices.h"
#include "img/viewer/qt/qtViewerHost.h"

class CStaticColorRect;
class MorwickViewWidget;
class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolBar;

// The single-document main window: the view, the view bar with the panes'
// mode and format lists, the info bar with the colour lines and swatches,
// the status bar with the size and message panes, the menus and keys of
// every command, the user's settings and dropped files; it opens the
// document's procedural dialogs.
class CMainFrame : public QMainWindow,
                   public ViewFrame,
                   public ViewerHostFrame,
                   public CommandTarget,
                   public ProceduralDialogs
{
public:
  // app is the last command target (the application's commands).
  CMainFrame(QtViewerHost &host, CMorwickDoc &doc, RecentFileList &recentFiles, CommandTarget &app);
  ~CMainFrame() override;

  // Builds the bars, lists, menus and the view and restores the settings;
  // false when a part cannot be made.
  bool OnCreate();

  MorwickViewWidget &ViewWidget() { return *_view; }
  CMorwickDoc &Document() { return _doc; }

  // --- what the application's idle pass fills
  void SetSizeFields(int layerWidth, int layerHeight, int fullWidth, int fullHeight);
  // Update handlers of every command and of the size pane.
  void UpdateCommandStates();

  // --- the bars
  QComboBox *ViewBarList(int id) const;
  QToolBar *ViewBar() const { return _viewBar; }
  QToolBar *InfoBar() const { return _infoBar; }
  QLabel *InfoLine(int id) const;
  CStaticColorRect *Swatch(int id) const;
  QLabel *SizePane() const { return _sizePane; }
  QLabel *MessagePane() const { return _messagePane; }
  QAction *Action(int id) const;
  bool DisplayRgb01() const { return _displayRgb01; }

  // Runs a command as its menu item or key would.
  void RunCommand(int id);
  // Opens dropped files in turn; the last one stays open.
  void OpenDroppedFiles(const std::vector<std::string> &names);
  // Keeps the source-control connection and the bars' layout.
  void SaveFrameState();
  // The File menu's recent-file entries from the list.
  void UpdateRecentFileMenu();

  // --- ViewFrame (the info bar's lines, fed by the view)
  void SetAverageColor(int r, int g, int b) override;
  void SetMaxColor(int r, int g, int b) override;
  void SetPixelInfo(int x, int y, int r, int g, int b, int a) override;

  // --- ViewerHostFrame (what the document drives)
  void SetStatusText(const std::string &text) override;
  void UpdateViews(ViewerHost::ViewUpdate what) override;
  void SelectSourceFormat(int texFormat) override;
  void DocumentTitleChanged(const std::string &title, bool modified) override;
  void AddToRecentFileList(const std::string &path) override;

  // --- ProceduralDialogs (the generator beside the window, the filter over it)
  std::unique_ptr<ProceduralDialogHandle> CreateGeneratorDialog(CMorwickDoc &doc,
                                                                const ProcedTexData &values) override;
  bool RunFilterDialog(ProcedFilterData &data) override;

  // --- CommandTarget (the frame's own commands)
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState &state) override;

protected:
  bool event(QEvent *event) override;
  // The accelerator keys, before the control with the focus sees them.
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  class Profile;

  void CreateViewBar();
  void CreateInfoBar();
  void CreateStatusBar();
  void CreateMenus();
  void LoadFrameState();
  void FillLists();
  void SetColorLine(int swatchId, int staticId, const char *label, int r, int g, int b);
  void OnModeSelected(int id);
  void OnFormatSelected(int id);
  void UpdateMenuStates(QMenu *menu);
  void ApplyState(QAction *action, int id);
  void OnViewRgb01();
  // The command whose accelerator key is pressed; 0 for none.
  int AcceleratorCommand(const QKeyEvent &key) const;

  QtViewerHost &_host;
  CMorwickDoc &_doc;
  RecentFileList &_recentFiles;
  MorwickViewWidget *_view = nullptr;
  std::unique_ptr<ViewCommandTarget> _viewCommands;
  DocumentCommandTarget _docCommands;
  CommandTarget &_app;

  QToolBar *_viewBar = nullptr;
  QToolBar *_infoBar = nullptr;
  std::map<int, QComboBox *> _lists;
  std::map<int, QLabel *> _lines;
  std::map<int, CStaticColorRect *> _swatches;
  QLabel *_sizePane = nullptr;
  QLabel *_messagePane = nullptr;
  std::map<int, QAction *> _actions;
  QMenu *_fileMenu = nullptr;
  QAction *_recentPlaceholder = nullptr;
  std::vector<QAction *> _recentActions;

  int _layerWidth = 0, _layerHeight = 0, _fullWidth = 0, _fullHeight = 0;
  bool _displayRgb01 = false;
  ProfileFlag _rgb01Setting{ProfileKey::ViewSection, ProfileKey::DisplayRgb01};
};

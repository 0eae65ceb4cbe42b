/*
 * Builds the main window and ties its controls to the document, the view and the profile. Menu
 * items, shortcuts and filtered key presses meet in RunCommand, which offers an id to the view,
 * the document, the frame and the application in that order. Colours, sizes and messages travel
 * the other way, through the Set methods into labels and swatches. OnCreate has to run before
 * commands and setters are used, since it makes the widgets they reach. From then on the idle pass
 * keeps the actions and the size pane current, and closing stores the layout for the next start.
 */
#include "img/viewer/qt/mainFrame.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>
#include "img/viewer/dialogPlacement.h"
#include "img/viewer/docTemplate.h"
#include "img/viewer/frameTexts.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/qt/paintNow.h"
#include "img/viewer/qt/procedFilter.h"
#include "img/viewer/qt/procedTex.h"
#include "img/viewer/qt/staticColorRect.h"
#include "img/viewer/sccConnection.h"
#include "img/viewer/viewBarLists.h"

namespace
{
// The info bar's controls.
enum InfoBarControlId
{
  // The numbers are the keys of _lines and _swatches and also part of the object names, such as
  // "line1011", so changing one renames its widget.
  IdMaxLine = 1011,
  IdAverageLine = 1012,
  IdPixelLine = 1013,
  IdMaxSwatch = 1016,
  IdAverageSwatch = 1017,
  IdPixelSwatch = 1018,
};
constexpr const char *IdleMessage = "Ready";

QString Text(const std::string &s) { return QString::fromUtf8(s.c_str()); }

// The right and bottom edges are exclusive here, whereas QRect::right() names the last column
// inside. A rectangle at 10 with width 5 gives 15, not 14.
ViewRect Rect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The two keypad names are the command table's own and are built by hand with the keypad modifier.
// Other names go through Qt's portable text, which does not depend on the user's language.
QKeySequence KeyOf(const char *key)
{
  if (strcmp(key, "Num+") == 0) return QKeySequence(Qt::KeypadModifier | Qt::Key_Plus);
  if (strcmp(key, "Num-") == 0) return QKeySequence(Qt::KeypadModifier | Qt::Key_Minus);
  return QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText);
}

// Items that begin a group of their menu.
bool StartsGroup(int id)
{
  switch (id)
  {
  case IdProceduralTexture:
  case IdFileNext:
  case IdFileRecent1:
  case IdAppExit:
  case IdPreviewMipmapsHints:
  case IdZoomIn:
  case IdViewRgb01: return true;
  default: return false;
  }
}
} // namespace

// The user profile as the source-control settings read and write it.
class CMainFrame::Profile : public SccProfile
{
  // Borrowed: a Profile lives on the stack for one restore or save and must not outlive the host.
  ViewerHost &_host;

public:
  explicit Profile(ViewerHost &host) : _host(host) {}
  int GetProfileInt(const std::string &section, const std::string &key, int defaultValue) override
  {
    return _host.GetProfileInt(section, key, defaultValue);
  }
  std::string GetProfileString(const std::string &section, const std::string &key,
                               const std::string &defaultValue) override
  {
    return _host.GetProfileString(section, key, defaultValue);
  }
  bool WriteProfileInt(const std::string &section, const std::string &key, int value) override
  {
    return _host.WriteProfileInt(section, key, value);
  }
  bool WriteProfileString(const std::string &section, const std::string &key, const std::string &value) override
  {
    return _host.WriteProfileString(section, key, value);
  }
};

// Only binds references, so all four arguments must outlive the frame. The widgets wait for
// OnCreate, which can report failure through its result.
CMainFrame::CMainFrame(QtViewerHost &host, CMorwickDoc &doc, RecentFileList &recentFiles, CommandTarget &app)
  : _host(host), _doc(doc), _recentFiles(recentFiles), _docCommands(doc), _app(app)
{
}

CMainFrame::~CMainFrame()
{
  // Takes back what OnCreate registered, or the application and the document would go on calling a
  // destroyed frame. The generator dialog is closed while the document still has this frame as its
  // dialog maker.
  qApp->removeEventFilter(this);
  _doc.CloseProceduralDialog();
  _doc.SetProceduralDialogs(nullptr);
  // The host may have been given another frame in the meantime; that registration is left alone.
  if (_host.Window() == this) _host.SetFrame(nullptr, nullptr);
}

bool CMainFrame::OnCreate()
{
  // The view fills the client area.
  _view = new MorwickViewWidget(*this, this);
  _view->setObjectName(QStringLiteral("view"));
  _view->View().SetDocument(&_doc);
  _viewCommands = std::make_unique<ViewCommandTarget>(_view->View());
  setCentralWidget(_view);

  // The bars have to exist and be docked before LoadFrameState, because restoreState only arranges
  // toolbars the window already has.
  CreateViewBar();
  CreateInfoBar();
  CreateStatusBar();
  CreateMenus();
  // Both bars dock on every side.
  addToolBar(Qt::TopToolBarArea, _viewBar);
  addToolBar(Qt::BottomToolBarArea, _infoBar);
  _host.SetFrame(this, this);
  _doc.SetProceduralDialogs(this);
  // Installed on the application rather than on one widget, so that eventFilter also sees keys
  // sent to controls inside the bars and to floating bars.
  qApp->installEventFilter(this);
  LoadFrameState();
  FillLists();
  _displayRgb01 = _rgb01Setting.Read(_host);

  std::string title;
  CMySingleDocTemplate::GetDocString(title, DocWindowTitle);
  setWindowTitle(Text(title));
  resize(720, 560);
  return true; // making Qt widgets does not fail
}

void CMainFrame::CreateViewBar()
{
  _viewBar = new QToolBar(QStringLiteral("View settings"), this);
  // saveState and restoreState recognise a toolbar by its object name. Renaming it would make
  // layouts that are already stored lose track of this bar.
  _viewBar->setObjectName(QStringLiteral("ViewBar"));
  _viewBar->setAllowedAreas(Qt::AllToolBarAreas);
  auto *panel = new QWidget;
  auto *grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  // The first row holds the modes and the second the formats; the columns are the left and right
  // pane. The row alone decides which handler a list gets.
  const int ids[2][2] = {{IdLeftModeList, IdRightModeList}, {IdLeftFormatList, IdRightFormatList}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column)
    {
      int id = ids[row][column];
      auto *list = new QComboBox;
      list->setObjectName(QStringLiteral("list%1").arg(id));
      list->setMinimumContentsLength(18);
      grid->addWidget(list, row, column);
      _lists[id] = list;
      bool mode = row == 0;
      // The activated signal comes from a user's choice and not from setCurrentIndex, so FillLists
      // and SelectSourceFormat can move the selection without running these handlers.
      connect(list, &QComboBox::activated, this, [this, id, mode](int) {
        // A pane of a big texture takes a while to convert: the list closed first.
        PaintNow(*this);
        if (mode) OnModeSelected(id);
        else OnFormatSelected(id);
      });
    }
  _viewBar->addWidget(panel);
}

void CMainFrame::CreateInfoBar()
{
  _infoBar = new QToolBar(QStringLiteral("Info"), this);
  _infoBar->setObjectName(QStringLiteral("InfoBar"));
  _infoBar->setAllowedAreas(Qt::AllToolBarAreas);
  auto *panel = new QWidget;
  auto *grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  // A component of -1 stands for no colour, as in SetColorLine. These texts stay until the view
  // reports its first values.
  const struct
  {
    int swatch, line;
    std::string placeholder;
  } rows[] = {{IdMaxSwatch, IdMaxLine, ColorLineText(MaximumLabel, -1, -1, -1, false)},
              {IdAverageSwatch, IdAverageLine, ColorLineText(AverageLabel, -1, -1, -1, false)},
              {IdPixelSwatch, IdPixelLine, "-"}};
  for (int row = 0; row < 3; ++row)
  {
    auto *swatch = new CStaticColorRect;
    swatch->setObjectName(QStringLiteral("swatch%1").arg(rows[row].swatch));
    swatch->setFixedSize(15, 15);
    auto *line = new QLabel(Text(rows[row].placeholder));
    line->setObjectName(QStringLiteral("line%1").arg(rows[row].line));
    line->setMinimumWidth(240);
    grid->addWidget(swatch, row, 0);
    grid->addWidget(line, row, 1);
    _swatches[rows[row].swatch] = swatch;
    _lines[rows[row].line] = line;
  }
  _infoBar->addWidget(panel);
}

void CMainFrame::CreateStatusBar()
{
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  _sizePane = new QLabel;
  _sizePane->setObjectName(QStringLiteral("sizePane"));
  _sizePane->setFixedWidth(300);
  _messagePane = new QLabel(QString::fromLatin1(IdleMessage));
  _messagePane->setObjectName(QStringLiteral("messagePane"));
  _messagePane->setMinimumWidth(200);
  bar->addWidget(_sizePane);
  // The stretch of 1 gives the message pane the width that the fixed 300 pixels of the size pane
  // leave over.
  bar->addWidget(_messagePane, 1);
}

void CMainFrame::CreateMenus()
{
  std::map<std::string, QMenu *> menus;
  // Finds the menu of a slash-separated path or makes it on first use. For a path like "View/Zoom"
  // the slash is at 4, so the parent is "View" and the title "Zoom". The parent must exist
  // already, since at() throws otherwise: the top menus are made up front, and deeper parents need
  // an earlier row in the table.
  auto menuFor = [&](const std::string &path) {
    auto found = menus.find(path);
    if (found != menus.end()) return found->second;
    size_t slash = path.rfind('/');
    QMenu *menu;
    if (slash == std::string::npos) menu = menuBar()->addMenu(Text("&" + path));
    else
    {
      QMenu *parent = menus.at(path.substr(0, slash));
      menu = parent->addMenu(Text(path.substr(slash + 1)));
    }
    // Refreshed as the menu opens, so that its items are right even when something changed after
    // the last idle pass.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuStates(menu); });
    menus[path] = menu;
    return menu;
  };
  // Menus in bar order, so that the bar reads File, Edit, Layers, View, Help.
  for (const char *top : {"File", "Edit", "Layers", "View", "Help"}) menuFor(top);

  for (const CommandInfo &command : CommandTable())
  {
    QMenu *menu = menuFor(command.menu);
    // The test for an empty menu keeps a separator from appearing above the first item.
    if (StartsGroup(command.id) && !menu->isEmpty()) menu->addSeparator();
    auto *action = new QAction(QString::fromUtf8(command.label), this);
    if (*command.key)
    {
      action->setShortcut(KeyOf(command.key));
      // The menu shows the key by the name the table gives it ("Num+"),
      // where the toolkit's own would read "Num++".
      action->setText(action->text() + '\t' + QString::fromLatin1(command.key));
    }
    action->setStatusTip(Text(PromptStatusTip(command.prompt)));
    action->setToolTip(Text(PromptToolTip(command.prompt)));
    action->setCheckable(command.checkable);
    int id = command.id;
    if (id == IdFileRecent1)
    {
      // Stands for the list; the entries are inserted in its place.
      action->setEnabled(false);
      // The placeholder is not entered in _actions, so the update passes never enable it and
      // AcceleratorCommand never finds it.
      _recentPlaceholder = action;
      _fileMenu = menu;
      menu->addAction(action);
      continue;
    }
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    menu->addAction(action);
    addAction(action); // keys work wherever the focus is in the window
    _actions[id] = action;
  }
  // Has to follow the loop, which sets _fileMenu and _recentPlaceholder.
  UpdateRecentFileMenu();
}

void CMainFrame::UpdateRecentFileMenu()
{
  for (QAction *action : _recentActions) delete action;
  _recentActions.clear();
  const std::vector<std::string> &paths = _recentFiles.Paths();
  // Hidden rather than removed when there are entries, because insertAction below needs it as the
  // position to insert before.
  _recentPlaceholder->setVisible(paths.empty());
  for (size_t i = 0; i < paths.size(); ++i)
  {
    auto *action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(Text(paths[i])), this);
    action->setStatusTip(Text(PromptStatusTip(FindCommand(IdFileRecent1)->prompt)));
    // CMorwickApp::OnCommand subtracts IdFileRecent1 again to get the index. The third path has i
    // = 2, is labelled "&3" and runs as IdFileRecent1 + 2.
    int id = IdFileRecent1 + static_cast<int>(i);
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // Each entry goes directly before the placeholder and so after the previous one, which keeps
    // the order of the list.
    _fileMenu->insertAction(_recentPlaceholder, action);
    _recentActions.push_back(action);
  }
}

void CMainFrame::LoadFrameState()
{
  // With Shift and Ctrl held the bars stay where OnCreate put them. SaveFrameState makes the same
  // test and then leaves the stored layout as it is; the source-control connection is handled
  // either way.
  if (!_host.IsShiftCtrlDown())
  {
    std::string state = _host.GetProfileString(ProfileKey::BarsSection, ProfileKey::BarState, "");
    if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    // The state from saveState covers toolbars and dock widgets but not the status bar, which
    // therefore has its own entry and shows by default.
    statusBar()->setVisible(_host.GetProfileInt(ProfileKey::BarsSection, ProfileKey::StatusBar, 1) != 0);
  }
  Profile profile(_host);
  RestoreSccConnection(*GSccFunctions, profile, "Scc", this);
}

void CMainFrame::SaveFrameState()
{
  Profile profile(_host);
  SaveSccConnection(*GSccFunctions, profile, "Scc");
  if (_host.IsShiftCtrlDown()) return;
  // saveState gives binary data, so it is stored as base64 text; LoadFrameState decodes it.
  _host.WriteProfileString(ProfileKey::BarsSection, ProfileKey::BarState, saveState().toBase64().toStdString());
  // isVisibleTo tells whether the bar would show along with the window, so the bar is not stored
  // as hidden merely because the window is not on screen.
  _host.WriteProfileInt(ProfileKey::BarsSection, ProfileKey::StatusBar, statusBar()->isVisibleTo(this) ? 1 : 0);
}

void CMainFrame::FillLists()
{
  for (int id : {IdLeftModeList, IdRightModeList, IdLeftFormatList, IdRightFormatList})
  {
    QComboBox *list = _lists.at(id);
    list->clear();
    bool mode = id == IdLeftModeList || id == IdRightModeList;
    // The value of an entry travels as item data, which OnModeSelected and OnFormatSelected read
    // back. The position counts too: SelectSourceFormat selects by index, so the order of the
    // formats must agree with SourceFormatListIndex.
    for (const ViewBarItem &item : mode ? ModeListItems(id == IdRightModeList) : FormatListItems())
      list->addItem(Text(item.text), item.data);
    list->setCurrentIndex(0);
  }
  // The right pane starts hidden, so its format does not apply yet.
  _lists.at(IdRightFormatList)->setEnabled(RightFormatEnabled(_lists.at(IdRightModeList)->currentData().toInt()));
}

QComboBox *CMainFrame::ViewBarList(int id) const
{
  // An unknown id gives null. Using find also leaves the map unchanged, where operator[] would add
  // an empty entry.
  auto found = _lists.find(id);
  return found == _lists.end() ? nullptr : found->second;
}

QLabel *CMainFrame::InfoLine(int id) const
{
  auto found = _lines.find(id);
  return found == _lines.end() ? nullptr : found->second;
}

CStaticColorRect *CMainFrame::Swatch(int id) const
{
  auto found = _swatches.find(id);
  return found == _swatches.end() ? nullptr : found->second;
}

QAction *CMainFrame::Action(int id) const
{
  auto found = _actions.find(id);
  return found == _actions.end() ? nullptr : found->second;
}

void CMainFrame::OnModeSelected(int id)
{
  QComboBox *list = _lists.at(id);
  // A list without a selection passes -1, and SelectedMode decides which mode that means.
  int mode = SelectedMode(list->currentIndex() < 0 ? -1 : list->currentData().toInt());
  if (id == IdLeftModeList) _view->View().SetLeftMode(mode);
  else
  {
    _view->View().SetRightMode(mode);
    _lists.at(IdRightFormatList)->setEnabled(RightFormatEnabled(mode));
  }
}

void CMainFrame::OnFormatSelected(int id)
{
  QComboBox *list = _lists.at(id);
  auto format = static_cast<TexFormat>(SelectedFormat(list->currentIndex() < 0 ? -1 : list->currentData().toInt()));
  if (id == IdLeftFormatList) _view->View().SetLeftFormat(format);
  else _view->View().SetRightFormat(format);
}

// Only keeps the numbers; the pane's text changes at the next UpdateCommandStates. The idle pass
// sends four zeros when there is no picture.
void CMainFrame::SetSizeFields(int layerWidth, int layerHeight, int fullWidth, int fullHeight)
{
  _layerWidth = layerWidth;
  _layerHeight = layerHeight;
  _fullWidth = fullWidth;
  _fullHeight = fullHeight;
}

void CMainFrame::ApplyState(QAction *action, int id)
{
  // Must be the same order as in RunCommand, or an item's state and its effect could come from
  // different targets.
  CommandTarget *order[] = {_viewCommands.get(), &_docCommands, this, &_app};
  CommandState state = RouteUpdateCommand(order, id);
  action->setEnabled(state.enabled);
  // setChecked emits toggled but not triggered, so refreshing a tick does not run the command.
  if (action->isCheckable()) action->setChecked(state.checked);
}

void CMainFrame::UpdateMenuStates(QMenu *menu)
{
  // Covers the menu's direct items; a submenu refreshes its own when it opens.
  for (auto [id, action] : _actions)
    if (menu->actions().contains(action)) ApplyState(action, id);
}

void CMainFrame::UpdateCommandStates()
{
  for (auto [id, action] : _actions) ApplyState(action, id);
  // The size pane's update handler.
  QString size = Text(SizePaneText(_layerWidth, _layerHeight, _fullWidth, _fullHeight));
  // This runs in every idle pass, so a text that has not changed is not set again.
  if (_sizePane->text() != size) _sizePane->setText(size);
}

void CMainFrame::RunCommand(int id)
{
  CommandTarget *order[] = {_viewCommands.get(), &_docCommands, this, &_app};
  // As a key would: a command whose update handler disables it does nothing.
  if (!RouteUpdateCommand(order, id).enabled) return;
  RouteCommand(order, id);
}

bool CMainFrame::OnCommand(int id)
{
  switch (id)
  {
  case IdSccProperties: SccPropertiesCommand(*GSccFunctions, this); return true;
  case IdViewInfoBar: _infoBar->setVisible(!_infoBar->isVisibleTo(this)); return true;
  case IdViewViewBar: _viewBar->setVisible(!_viewBar->isVisibleTo(this)); return true;
  case IdViewStatusBar: statusBar()->setVisible(!statusBar()->isVisibleTo(this)); return true;
  case IdViewRgb01: OnViewRgb01(); return true;
  default: return false;
  }
}

bool CMainFrame::OnUpdateCommand(int id, CommandState &state)
{
  switch (id)
  {
  case IdSccProperties: state.enabled = true; return true;
  case IdViewInfoBar: state = {true, _infoBar->isVisibleTo(this)}; return true;
  case IdViewViewBar: state = {true, _viewBar->isVisibleTo(this)}; return true;
  case IdViewStatusBar: state = {true, statusBar()->isVisibleTo(this)}; return true;
  case IdViewRgb01:
    state = {true, _displayRgb01};
    // Stored by the update handler rather than by OnViewRgb01: the update pass after a toggle
    // hands the new value to the setting.
    _rgb01Setting.Store(_host, _displayRgb01);
    return true;
  default: return false;
  }
}

void CMainFrame::OnViewRgb01()
{
  // The flag flips before the view is asked to report again. The frame keeps no colour values, so
  // it cannot reformat the lines by itself.
  _displayRgb01 = !_displayRgb01;
  _view->View().UpdateColorInfo();
  _view->View().UpdatePixelInfo();
}

void CMainFrame::SetColorLine(int swatchId, int staticId, const char *label, int r, int g, int b)
{
  _lines.at(staticId)->setText(Text(ColorLineText(label, r, g, b, _displayRgb01)));
  // A negative red alone marks a missing colour; green and blue are not tested.
  if (r < 0) _swatches.at(swatchId)->ClearColor();
  else _swatches.at(swatchId)->SetColor(r, g, b);
}

void CMainFrame::SetAverageColor(int r, int g, int b)
{
  SetColorLine(IdAverageSwatch, IdAverageLine, AverageLabel, r, g, b);
}

void CMainFrame::SetMaxColor(int r, int g, int b) { SetColorLine(IdMaxSwatch, IdMaxLine, MaximumLabel, r, g, b); }

void CMainFrame::SetPixelInfo(int x, int y, int r, int g, int b, int a)
{
  std::string line = PixelLineText(x, y, r, g, b, a, _displayRgb01);
  _lines.at(IdPixelLine)->setText(Text(line));
  // The swatch follows the text: an empty line means there is no pixel to show. Alpha appears in
  // the text only.
  if (line.empty()) _swatches.at(IdPixelSwatch)->ClearColor();
  else _swatches.at(IdPixelSwatch)->SetColor(r, g, b);
}

void CMainFrame::SetStatusText(const std::string &text)
{
  _messagePane->setText(Text(text));
  // Drawn at once: a long generation reports its rows from inside the
  // command, before the event loop runs again.
  _messagePane->repaint();
}

std::unique_ptr<ProceduralDialogHandle> CMainFrame::CreateGeneratorDialog(CMorwickDoc &doc,
                                                                          const ProcedTexData &values)
{
  auto *dialog = new ProcedTex(this, doc);
  // The values go in before OnInitDialog, so that it starts from them, and the size is settled
  // before it is used for the placement.
  dialog->Data() = values;
  dialog->OnInitDialog();
  dialog->adjustSize();
  // Its frame is not known before it is shown: it is taken to be as thick
  // as the main window's.
  QRect frame = frameGeometry(), inner = geometry();
  // A main window of 740 by 600 around an inside of 720 by 560 adds 20 by 40, so a dialog of 300
  // by 400 is placed as 320 by 440.
  QSize outer = dialog->size() + QSize(frame.width() - inner.width(), frame.height() - inner.height());
  QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  QRect work = shownOn->availableGeometry();
  DialogPosition at = PlaceBesideWindow(Rect(frame), outer.width(), outer.height(), Rect(work), 8);
  // move() positions a window by the corner of its frame, which fits the outer size used above.
  dialog->move(at.x, at.y);
  // show() returns at once, unlike the exec() of the filter dialog, so the generator stays open
  // while the document works with it through the handle.
  dialog->show();
  return std::make_unique<ProcedTexHandle>(dialog);
}

bool CMainFrame::RunFilterDialog(ProcedFilterData &data)
{
  ProcedFilter dialog(this, _host);
  dialog.Data() = data;
  bool accepted = dialog.exec() == QDialog::Accepted;
  // The dialog edits a copy. The script file chosen last is taken over even after Cancel, so that
  // the next prompt starts in its folder; the scripts themselves are taken only after OK.
  data.scriptFile = dialog.Data().scriptFile;
  if (accepted) data = dialog.Data();
  return accepted;
}

void CMainFrame::SelectSourceFormat(int texFormat)
{
  // Only the selection: the view sets its pane formats itself.
  int index = SourceFormatListIndex(texFormat);
  _lists.at(IdLeftFormatList)->setCurrentIndex(index);
  _lists.at(IdRightFormatList)->setCurrentIndex(index);
}

void CMainFrame::UpdateViews(ViewerHost::ViewUpdate what)
{
  // The view pointer is null until OnCreate has made the view.
  if (_view) _view->View().OnDocumentUpdate(what);
}

void CMainFrame::DocumentTitleChanged(const std::string &title, bool modified)
{
  std::string appTitle;
  CMySingleDocTemplate::GetDocString(appTitle, DocWindowTitle);
  setWindowTitle(Text(FrameTitleText(title, modified, appTitle)));
}

void CMainFrame::AddToRecentFileList(const std::string &path)
{
  // The list changes first, because the menu is rebuilt from it.
  _recentFiles.Add(_host, path);
  UpdateRecentFileMenu();
}

void CMainFrame::OpenDroppedFiles(const std::vector<std::string> &names)
{
  for (const std::string &name : DroppedFilesToOpen(names)) _doc.OpenDocumentFile(name);
}

bool CMainFrame::event(QEvent *event)
{
  // Menu prompts go to the message pane; the idle message when none.
  if (event->type() == QEvent::StatusTip)
  {
    QString tip = static_cast<QStatusTipEvent *>(event)->tip();
    _messagePane->setText(tip.isEmpty() ? QString::fromLatin1(IdleMessage) : tip);
    // The event stops here. QMainWindow would show the tip as a temporary status bar message,
    // which covers widgets added with addWidget, the two panes included.
    return true;
  }
  return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
  // The keys of a control in this window or in one of its floating bars; a
  // list that is dropped down, an open menu and the menu bar (walked with
  // the keyboard) keep their own keys. Most keys are taken by the actions'
  // shortcuts before any key event is made, but those wait for the window
  // to be the active one, which a window manager may not report again when
  // a list's popup closes.
  if (event->type() == QEvent::KeyPress && !QApplication::activePopupWidget())
  {
    auto *widget = qobject_cast<QWidget *>(watched);
    // For a control in a docked bar window() is the frame, and for one in a floating bar it is the
    // bar itself, hence the three comparisons below. Dialogs have other windows and keep their
    // keys.
    QWidget *top = widget && !qobject_cast<QMenuBar *>(widget) ? widget->window() : nullptr;
    bool ours = top == this || top == _viewBar || top == _infoBar;
    if (int id = ours ? AcceleratorCommand(*static_cast<QKeyEvent *>(event)) : 0; id != 0)
    {
      RunCommand(id);
      // The key is used up even if RunCommand finds the command disabled, so the focused control
      // does not act on it instead.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

int CMainFrame::AcceleratorCommand(const QKeyEvent &key) const
{
  for (auto [id, action] : _actions)
  {
    if (action->shortcut().isEmpty()) continue;
    // Only the first combination of a shortcut is compared, so a command's key has to be a single
    // combination and not a sequence.
    QKeyCombination wanted = action->shortcut()[0];
    // The keypad's arrows and page keys are the same keys as the others.
    Qt::KeyboardModifiers held = key.modifiers();
    // A shortcut with the keypad modifier, like "Num+", keeps the bit in the comparison, so the
    // plus key of the main block does not match it. The other modifiers must agree exactly.
    if (!(wanted.keyboardModifiers() & Qt::KeypadModifier)) held &= ~Qt::KeypadModifier;
    if (wanted == QKeyCombination(held, static_cast<Qt::Key>(key.key()))) return id;
  }
  // Zero means no match, so no command may have the id 0.
  return 0;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
  // Stored before the question about unsaved changes, so the layout is kept even if the user then
  // decides not to close.
  SaveFrameState();
  if (!_doc.SaveModified())
  {
    // Ignoring the event keeps the window open, and a running load or build carries on
    // undisturbed.
    event->ignore();
    return;
  }
  // The window goes at once: a file still being read, or panes still being
  // built, are not waited for.
  _doc.StopLoad();
  _view->View().StopBuild();
  QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
  // Accepting here is what makes Qt deliver the drop later. Which of the URLs are files is settled
  // in dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
  std::vector<std::string> names;
  // Remote URLs are skipped, since the document opens files by path.
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  OpenDroppedFiles(names);
}

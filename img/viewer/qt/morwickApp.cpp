#include "img/viewer/qt/morwickApp.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSessionManager>
#include "essentials/Memory/largeBlocks.h"
#include "img/viewer/displayCheck.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/qt/aboutDlg.h"
#include "img/viewer/qt/mainFrame.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/qt/paintNow.h"
#include "img/viewer/qt/platformStart.h"
#include "img/viewer/sccConnection.h"

CMorwickApp::CMorwickApp(int &argc, char **argv) : _argc(argc), _argv(argv) {}

CMorwickApp::~CMorwickApp()
{
  _frame.reset();
  _doc.reset();
}

bool CMorwickApp::OpenDisplay()
{
  // The levels of a file are read off the window's thread, which frees them.
  ShareHeapAcrossThreads();
  if (QApplication::instance()) return true;
  if (!CanOpenDisplay()) return false;
  StartPlatform([this] { _ownApp = std::make_unique<QApplication>(_argc, _argv); });
  QApplication::setApplicationName(QStringLiteral("morwick"));
  QApplication::setWindowIcon(MorwickIcon());
  return true;
}

bool CMorwickApp::InitInstance(const std::string &fileToOpen)
{
  // The recent-file list of four, from the profile.
  _recentFiles.Load(_host);
  GSccProvider.SetMessageBox(
    [this](const char *caption, const char *text) { _host.ShowError(caption, text); });
  _doc = std::make_unique<CMorwickDoc>(_host);
  _frame = std::make_unique<CMainFrame>(_host, *_doc, _recentFiles, *this);
  if (!_frame->OnCreate())
  {
    _frame.reset();
    return false;
  }
  _frame->show();
  _frame->setAcceptDrops(true);
  _frame->ViewWidget().setFocus();
  // The shell command: the file (shown empty when its top level does not
  // load), or an empty document. A big file takes seconds to read: the
  // window is on screen first.
  if (fileToOpen.empty()) _doc->NewDocument();
  else
  {
    PaintNow(*_frame);
    OpenDocumentFile(fileToOpen);
  }
  return true;
}

int CMorwickApp::Run(const std::string &fileToOpen)
{
  if (!InitInstance(fileToOpen)) return ExitInstance();
  // Idle processing whenever the event queue runs empty.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [this] { OnIdle(); });
  // A session that ends keeps the frame's state as closing the window does.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, [this](QSessionManager &) {
    if (_frame) _frame->SaveFrameState();
  });
  QApplication::setQuitOnLastWindowClosed(true);
  OnIdle();
  QApplication::exec();
  return ExitInstance();
}

void CMorwickApp::OnIdle()
{
  if (_inIdle || !_frame || !_doc) return;
  _inIdle = true;
  const LayerItem *layer = _doc->GetLayer(_frame->ViewWidget().View().GetLayerIndex());
  // An empty layer (a file that did not load) has no size to speak of.
  if (layer && layer->GetPicture())
    _frame->SetSizeFields(layer->LayerWidth(), layer->LayerHeight(), layer->FullWidth(), layer->FullHeight());
  else _frame->SetSizeFields(0, 0, 0, 0);
  _frame->UpdateCommandStates();
  _inIdle = false;
}

int CMorwickApp::ExitInstance()
{
  if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
    QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, nullptr, nullptr);
  _frame.reset();
  _doc.reset();
  GSccProvider.SetMessageBox({});
  return 0;
}

void CMorwickApp::OnAppAbout()
{
  CAboutDlg dialog(_frame.get());
  dialog.exec();
}

bool CMorwickApp::OpenDocumentFile(const std::string &path) { return _doc && _doc->OpenDocumentFile(path); }

bool CMorwickApp::OnCommand(int id)
{
  if (id >= IdFileRecent1 && id < IdFileRecent1 + RecentFileCount)
  {
    size_t index = static_cast<size_t>(id - IdFileRecent1);
    // The entry becomes the document, so it moves to the front of the list,
    // also when its file no longer loads.
    if (index < _recentFiles.Paths().size()) OpenDocumentFile(_recentFiles.Paths()[index]);
    return true;
  }
  switch (id)
  {
  case IdAppAbout: OnAppAbout(); return true;
  case IdFileNew: if (_doc) _doc->NewDocument(); return true;
  case IdFileOpen: if (_doc) _doc->OnFileOpen(); return true;
  case IdAppExit: if (_frame) _frame->close(); return true;
  default: return false;
  }
}

bool CMorwickApp::OnUpdateCommand(int id, CommandState &state)
{
  bool handled = id == IdAppAbout || id == IdFileNew || id == IdFileOpen || id == IdAppExit ||
                 (id >= IdFileRecent1 && id < IdFileRecent1 + RecentFileCount);
  if (handled) state.enabled = true;
  return handled;
}

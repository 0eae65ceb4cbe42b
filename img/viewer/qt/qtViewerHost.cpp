/*
 * Answers the document's requests with Qt dialogs and cursors, and forwards those meant for the
 * main window to _frame while one is set. _waitDepth counts this host's own wait cursors on Qt's
 * override stack, so that message boxes can take exactly that many off and put them back. Tasks
 * from other threads reach the window's thread through Qt's event queue.
 */
#include "img/viewer/qt/qtViewerHost.h"
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include "img/viewer/fileFilter.h"
#include "img/viewer/qt/paintNow.h"

namespace
{
// The application's name, the caption of its message boxes.
constexpr const char *AppName = "morwick";

QString Text(const std::string &s) { return QString::fromUtf8(s.c_str()); }

// A message box waits on the user, not on the program: the wait cursors are
// lifted while it is up and come back after it for the work that goes on.
class WaitCursorsLifted
{
  int _depth;

public:
  explicit WaitCursorsLifted(int depth) : _depth(depth)
  {
    // Qt stacks override cursors, so each one needs its own restore: at depth 2, two are popped
    // here and two pushed again by the destructor.
    for (int i = 0; i < _depth; ++i) QApplication::restoreOverrideCursor();
  }
  ~WaitCursorsLifted()
  {
    for (int i = 0; i < _depth; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // A copy would push the cursors back a second time when destroyed.
  WaitCursorsLifted(const WaitCursorsLifted &) = delete;
  WaitCursorsLifted &operator=(const WaitCursorsLifted &) = delete;
};
} // namespace

void QtViewerHost::SetFrame(QWidget *window, ViewerHostFrame *frame)
{
  _window = window;
  _frame = frame;
}

void QtViewerHost::ShowMessage(const std::string &text)
{
  // Lives to the end of the function, so the cursors return only after the box has closed.
  WaitCursorsLifted lifted(_waitDepth);
  QMessageBox::warning(_window, AppName, Text(text));
}

ViewerHost::Answer QtViewerHost::AskYesNoCancel(const std::string &text)
{
  WaitCursorsLifted lifted(_waitDepth);
  auto button = QMessageBox::question(_window, AppName, Text(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  // Closing the box or pressing Escape also ends here, since Qt reports the Cancel button for
  // both.
  return Answer::Cancel;
}

void QtViewerHost::ShowError(const std::string &caption, const std::string &text)
{
  WaitCursorsLifted lifted(_waitDepth);
  QMessageBox::critical(_window, Text(caption), Text(text));
}

bool QtViewerHost::PromptFileName(const FilePrompt &prompt, std::string &path)
{
  QFileDialog dialog(_window, Text(prompt.title), Text(prompt.initialFolder),
                     Text(FileFilterToToolkit(prompt.filter)));
  if (!prompt.initialName.empty()) dialog.selectFile(Text(prompt.initialName));
  dialog.setAcceptMode(prompt.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(prompt.open && prompt.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt adds the suffix to a typed name that has none.
  if (!prompt.defaultExtension.empty()) dialog.setDefaultSuffix(Text(prompt.defaultExtension));
  // path is written only after this check, so a cancelled dialog leaves the caller's value alone.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first().toStdString();
  // The file is read or written next: the dialog is gone from the screen first.
  dialog.hide();
  if (_window) PaintNow(*_window);
  return true;
}

void QtViewerHost::BeginWaitCursor()
{
  ++_waitDepth;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtViewerHost::EndWaitCursor()
{
  // An end without a begin is ignored; it would otherwise pop an override cursor set by other
  // code.
  if (_waitDepth == 0) return;
  --_waitDepth;
  QApplication::restoreOverrideCursor();
}

void QtViewerHost::SetStatusText(const std::string &text)
{
  // No frame is set before the main window exists or after it is detached; the text is then
  // dropped. The forwards below follow the same rule.
  if (_frame) _frame->SetStatusText(text);
}

void QtViewerHost::UpdateViews(ViewUpdate what)
{
  if (_frame) _frame->UpdateViews(what);
}

void QtViewerHost::SelectSourceFormat(int texFormat)
{
  if (_frame) _frame->SelectSourceFormat(texFormat);
}

void QtViewerHost::DocumentTitleChanged(const std::string &title, bool modified)
{
  if (_frame) _frame->DocumentTitleChanged(title, modified);
}

void QtViewerHost::AddToRecentFileList(const std::string &path)
{
  if (_frame) _frame->AddToRecentFileList(path);
}

void QtViewerHost::PostToWindowThread(std::function<void()> task)
{
  // The application object lives on the window's thread for the whole run.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

bool QtViewerHost::IsShiftCtrlDown()
{
  // Asks for the keys held at this moment; keyboardModifiers() would give the state as of the last
  // event received, which may be stale during long work. Both keys must be down.
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  return (held & Qt::ShiftModifier) && (held & Qt::ControlModifier);
}

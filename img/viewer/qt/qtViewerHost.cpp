#include "img/viewer/qt/qtViewerHost.h"
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include "img/viewer/fileFilter.h"

namespace
{
// The application's name, the caption of its message boxes.
constexpr const char *AppName = "morwick";

QString Text(const std::string &s) { return QString::fromUtf8(s.c_str()); }

bool ConnectsToUnixSocket(const std::string &path, bool abstract)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof addr.sun_path)
  {
    close(fd);
    return false;
  }
  memcpy(addr.sun_path + offset, path.data(), path.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0;
  close(fd);
  return ok;
}

bool Named(const char *variable)
{
  const char *value = getenv(variable);
  return value && *value;
}
} // namespace

bool CanOpenDisplay()
{
  if (Named("QT_QPA_PLATFORM") || Named("WAYLAND_DISPLAY")) return true;
  if (!Named("DISPLAY")) return false;
  // ":N" or ":N.S" is a local server listening on /tmp/.X11-unix/XN; any
  // other form (a host name) is left to the toolkit.
  std::string display = getenv("DISPLAY");
  if (display[0] != ':') return true;
  std::string number = display.substr(1, display.find('.') - 1);
  std::string socketPath = "/tmp/.X11-unix/X" + number;
  return ConnectsToUnixSocket(socketPath, true) || ConnectsToUnixSocket(socketPath, false);
}

void QtViewerHost::SetFrame(QWidget *window, ViewerHostFrame *frame)
{
  _window = window;
  _frame = frame;
}

void QtViewerHost::ShowMessage(const std::string &text)
{
  QMessageBox::warning(_window, AppName, Text(text));
}

ViewerHost::Answer QtViewerHost::AskYesNoCancel(const std::string &text)
{
  auto button = QMessageBox::question(_window, AppName, Text(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

void QtViewerHost::ShowError(const std::string &caption, const std::string &text)
{
  QMessageBox::critical(_window, Text(caption), Text(text));
}

bool QtViewerHost::PromptFileName(const FilePrompt &prompt, std::string &path)
{
  QFileDialog dialog(_window, Text(prompt.title), Text(prompt.initialName),
                     Text(FileFilterToToolkit(prompt.filter)));
  dialog.setAcceptMode(prompt.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(prompt.open && prompt.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!prompt.defaultExtension.empty()) dialog.setDefaultSuffix(Text(prompt.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first().toStdString();
  return true;
}

void QtViewerHost::BeginWaitCursor()
{
  ++_waitDepth;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtViewerHost::EndWaitCursor()
{
  if (_waitDepth == 0) return;
  --_waitDepth;
  QApplication::restoreOverrideCursor();
}

void QtViewerHost::SetStatusText(const std::string &text)
{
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

void QtViewerHost::DocumentTitleChanged(const std::string &title)
{
  if (_frame) _frame->DocumentTitleChanged(title);
}

void QtViewerHost::AddToRecentFileList(const std::string &path)
{
  if (_frame) _frame->AddToRecentFileList(path);
}

bool QtViewerHost::IsShiftCtrlDown()
{
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  return (held & Qt::ShiftModifier) && (held & Qt::ControlModifier);
}

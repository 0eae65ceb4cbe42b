#include "img/viewer/qt/paintNow.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace
{
// How long a window just shown is waited for; one the window system keeps
// hidden (a start minimised) is not painted.
constexpr int ExposeWaitMs = 1000;
} // namespace

void PaintNow(QWidget &window)
{
  QWindow *handle = window.windowHandle();
  if (!window.isVisible() || !handle) return;
  // The window system maps a window shown and tells so by an event; only then
  // does a paint reach the screen. User input waits for the event loop.
  QElapsedTimer waited;
  waited.start();
  while (!handle->isExposed() && waited.elapsed() < ExposeWaitMs)
  {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!handle->isExposed()) QThread::msleep(2);
  }
  // A repaint of the window alone leaves its children as they were drawn.
  for (QWidget *child : window.findChildren<QWidget *>())
    if (child->isVisible()) child->update();
  window.repaint();
}

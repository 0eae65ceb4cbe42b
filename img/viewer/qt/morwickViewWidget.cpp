/*
 * Turns Qt events into calls on the view model and carries out what the model asks for through the
 * ViewWindow overrides. A paint lets the model fill an image kept between paints, copies the
 * exposed part to the viewport and draws the texts over it. Scrolling runs both ways: the user's
 * bar moves go to the model, and the model's changes go back to the bars under _syncing. Positions
 * and sizes exchanged with the model are viewport pixels.
 */
#include "img/viewer/qt/morwickViewWidget.h"
#include <QBitmap>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace
{
// The probe cursor: a 17 x 17 square outline with a dotted cross through its
// centre, hot spot at (8, 8).
QCursor MakeProbeCursor()
{
  const int side = 17, mid = 8;
  QImage shape(side, side, QImage::Format_Mono), mask(side, side, QImage::Format_Mono);
  shape.fill(0);
  mask.fill(0);
  for (int i = 0; i < side; ++i)
  {
    for (auto [x, y] : {std::pair{i, 0}, {i, side - 1}, {0, i}, {side - 1, i}})
    {
      shape.setPixel(x, y, 1);
      mask.setPixel(x, y, 1);
    }
    // Every second pixel gives the dots; mid is even, so the centre pixel is one of them.
    if (i % 2 == 0)
    {
      shape.setPixel(i, mid, 1);
      mask.setPixel(i, mid, 1);
      shape.setPixel(mid, i, 1);
      mask.setPixel(mid, i, 1);
    }
  }
  return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), mid, mid);
}
} // namespace

MorwickViewWidget::MorwickViewWidget(ViewFrame &frame, QWidget *parent)
  : QAbstractScrollArea(parent), _view(*this, frame), _probeCursor(MakeProbeCursor())
{
  // Fixed pitch, modern family, normal weight, 17 pixels high.
  _font.setFamily(QStringLiteral("Monospace"));
  _font.setStyleHint(QFont::TypeWriter);
  _font.setFixedPitch(true);
  _font.setWeight(QFont::Normal);
  _font.setPixelSize(17);
  // The paint covers every pixel: no background erase.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is down, and the pointer could not be
  // probed just by hovering.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Done in the body, when the members a call back from the model could use, such as _font in
  // TextWidth, have been built.
  _view.SetClientSize(viewport()->width(), viewport()->height());
}

MorwickViewWidget::~MorwickViewWidget() = default;

void MorwickViewWidget::paintEvent(QPaintEvent *event)
{
  QSize size = viewport()->size();
  if (_image.size() != size) _image = QImage(size, QImage::Format_RGB32);
  // A viewport with no width or height gives a null image, which has no bits to paint into.
  if (_image.isNull()) return;
  QRect r = event->rect();
  // The stride is in pixels, hence the division by 4 bytes. QRect's right and bottom are
  // inclusive, so one is added: left 10 and width 5 give right() 14 and the edge 15.
  _view.Paint(reinterpret_cast<uint32_t *>(_image.bits()), static_cast<int>(_image.bytesPerLine() / 4),
              {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  QPainter painter(viewport());
  painter.drawImage(r.topLeft(), _image, r);
  painter.setFont(_font);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  // drawText places the baseline, while t.y is used as the top of the line, so the ascent is
  // added.
  int ascent = QFontMetrics(_font).ascent();
  for (const ViewText &t : _view.Texts())
    painter.drawText(t.x, t.y + ascent, QString::fromUtf8(t.text.c_str()));
}

void MorwickViewWidget::resizeEvent(QResizeEvent *event)
{
  QAbstractScrollArea::resizeEvent(event);
  _view.SetClientSize(viewport()->width(), viewport()->height());
}

void MorwickViewWidget::scrollContentsBy(int, int)
{
  if (_syncing) return;
  _view.ScrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
  viewport()->update();
}

void MorwickViewWidget::mousePressEvent(QMouseEvent *event)
{
  if (event->button() == Qt::RightButton)
  {
    QPoint p = event->position().toPoint();
    _view.OnRButtonDown(p.x(), p.y());
  }
}

void MorwickViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
  if (event->button() == Qt::RightButton)
  {
    QPoint p = event->position().toPoint();
    _view.OnRButtonUp(p.x(), p.y());
  }
}

void MorwickViewWidget::mouseMoveEvent(QMouseEvent *event)
{
  // A move without the right button during a pan means its release never arrived here; the pan is
  // ended before the move is handled.
  if (_view.IsPanning() && !(event->buttons() & Qt::RightButton)) _view.OnCaptureChanged();
  PointerAt(event->position().toPoint());
}

void MorwickViewWidget::PointerAt(QPoint p)
{
  _view.OnMouseMove(p.x(), p.y());
  SetCursorShape(_view.CursorAt(p.x(), p.y()));
}

void MorwickViewWidget::wheelEvent(QWheelEvent *event)
{
  QPoint p = event->position().toPoint();
  // The delta is in eighths of a degree: 120 for one notch of a common wheel.
  _view.OnMouseWheel(event->angleDelta().y(), p.x(), p.y());
  event->accept();
}

void MorwickViewWidget::keyPressEvent(QKeyEvent *event)
{
  switch (event->key())
  {
  case Qt::Key_Down: _view.OnNextLayer(); break;
  case Qt::Key_Up: _view.OnPrevLayer(); break;
  case Qt::Key_Plus: _view.OnZoomIn(); break;
  case Qt::Key_Minus: _view.OnZoomOut(); break;
  // Returns without accept(), so the base class decides what becomes of other keys.
  default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

bool MorwickViewWidget::viewportEvent(QEvent *event)
{
  if (event->type() == QEvent::Leave) _view.OnMouseLeave();
  // A pointer that comes back into the window need not move in it: it is
  // probed where it entered.
  if (event->type() == QEvent::Enter) PointerAt(static_cast<QEnterEvent *>(event)->position().toPoint());
  return QAbstractScrollArea::viewportEvent(event);
}

void MorwickViewWidget::Invalidate(bool) { viewport()->update(); }

void MorwickViewWidget::ScrollStateChanged()
{
  // Setting a range or value can call scrollContentsBy at once. Without the flag the model would
  // be scrolled to a half-updated pair, such as the new x with the old y.
  _syncing = true;
  QScrollBar *h = horizontalScrollBar(), *v = verticalScrollBar();
  h->setRange(0, _view.ScrollLimitX());
  v->setRange(0, _view.ScrollLimitY());
  // The default steps: a page is the client, a line a tenth of it.
  h->setPageStep(std::max(1, _view.ClientWidth()));
  v->setPageStep(std::max(1, _view.ClientHeight()));
  // A client less than 10 pixels wide would give a step of 0, so 1 is the least.
  h->setSingleStep(std::max(1, _view.ClientWidth() / 10));
  v->setSingleStep(std::max(1, _view.ClientHeight() / 10));
  h->setValue(_view.ScrollX());
  v->setValue(_view.ScrollY());
  _syncing = false;
}

void MorwickViewWidget::SetCursorShape(ViewCursor shape)
{
  switch (shape)
  {
  case ViewCursor::SizeAll: viewport()->setCursor(Qt::SizeAllCursor); break;
  case ViewCursor::Probe: viewport()->setCursor(_probeCursor); break;
  default: viewport()->setCursor(Qt::ArrowCursor); break;
  }
}

void MorwickViewWidget::CaptureMouse(bool)
{
  // A pressed button already sends every move to this widget until released.
}

void MorwickViewWidget::MoveCursorBy(int dx, int dy)
{
  QPoint p = viewport()->mapFromGlobal(QCursor::pos()) + QPoint(dx, dy);
  // With a width of 640, x = 650 becomes 639. The inner max keeps the upper bound from falling
  // below 0 in an empty viewport, as clamp needs ordered bounds.
  p.setX(std::clamp(p.x(), 0, std::max(0, viewport()->width() - 1)));
  p.setY(std::clamp(p.y(), 0, std::max(0, viewport()->height() - 1)));
  QCursor::setPos(viewport()->mapToGlobal(p));
}

int MorwickViewWidget::TextWidth(const char *text)
{
  // Measures with the font paintEvent draws with, so the model's layout matches the screen.
  return QFontMetrics(_font).horizontalAdvance(QString::fromUtf8(text));
}

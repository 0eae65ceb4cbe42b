/*
 * Packs a colour into one word that painting unpacks again, and leaves the drawing to QLabel while
 * no colour is set.
 */
#include "img/viewer/qt/staticColorRect.h"
#include <QPainter>

void CStaticColorRect::SetColor(int r, int g, int b, bool invalidate)
{
  uint32_t color = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
  // The flag is tested too: black packs to 0, the initial _color, and would otherwise be taken as
  // already shown.
  if (color == _color && _hasBrush) return;
  _color = color;
  _hasBrush = true;
  if (invalidate)
  {
    clear();
    update();
  }
}

void CStaticColorRect::ClearColor(bool invalidate)
{
  _hasBrush = false;
  if (invalidate)
  {
    clear();
    update();
  }
}

void CStaticColorRect::paintEvent(QPaintEvent *event)
{
  if (!_hasBrush)
  {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), QColor(_color & 0xFF, (_color >> 8) & 0xFF, (_color >> 16) & 0xFF));
}

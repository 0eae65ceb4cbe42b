#pragma once
#include <QAbstractScrollArea>
#include <QCursor>
#include <QFont>
#include <QImage>
#include "img/viewer/morwickView.h"

// The texture view on screen: a scroll area whose viewport shows what the
// view model paints, with the model's texts in a fixed-pitch font of height
// 17. Mouse, wheel and keys go to the model; the scroll bars follow it.
class MorwickViewWidget : public QAbstractScrollArea, private ViewWindow
{
public:
  explicit MorwickViewWidget(ViewFrame &frame, QWidget *parent = nullptr);
  ~MorwickViewWidget() override;

  CMorwickView &View() { return _view; }
  const CMorwickView &View() const { return _view; }
  // The view's font.
  const QFont &TextFont() const { return _font; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  // The pointer leaving and entering the client area.
  bool viewportEvent(QEvent *event) override;

private:
  // The pointer is at p in the client area: probed, and its shape set.
  void PointerAt(QPoint p);
  // ViewWindow
  void Invalidate(bool erase) override;
  void ScrollStateChanged() override;
  void SetCursorShape(ViewCursor shape) override;
  void CaptureMouse(bool capture) override;
  void MoveCursorBy(int dx, int dy) override;
  int TextWidth(const char *text) override;

  CMorwickView _view;
  QFont _font;
  QCursor _probeCursor;
  QImage _image;
  // Set while the scroll bars are being set from the model.
  bool _syncing = false;
};

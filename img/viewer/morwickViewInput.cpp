/*
 * Turns mouse and scroll input into the view's scroll position, zoom and probed texel. Client
 * points become texels through the scroll offset, the pane's left edge and the zoom, so a change
 * to one of these can put another texel under a pointer that has not moved. Scrolling and wheel
 * zooming therefore probe again at the last tracked pointer position, except during a pan, which
 * probes at its end.
 */
#include "img/viewer/morwickView.h"
#include <algorithm>

namespace
{
const int WheelStep = 120;
} // namespace

// --- geometry

void CMorwickView::ClientToPixel(int x, int y, bool rightPane, int &px, int &py) const
{
  x += _scrollX;
  y += _scrollY;
  // The 1 skips the frame pixel: with the scroll at 30, client x 11 lies 40 pixels into the left
  // pane.
  x -= rightPane ? Layout().RightPaneLeft() : 1;
  y -= 1;
  px = ScreenToTexel(x, _zoom);
  py = ScreenToTexel(y, _zoom);
}

bool CMorwickView::HitTestPixel(int x, int y, int &px, int &py) const
{
  bool right = _rightMode != ChannelNone && x + _scrollX >= Layout().RightPaneLeft();
  ClientToPixel(x, y, right, px, py);
  return right;
}

// --- input

void CMorwickView::OnMouseMove(int x, int y)
{
  TrackPointer(x, y);
  if (_panning)
  {
    PanTo(_panStartX - x, _panStartY - y);
    return;
  }
  if (!GetShownPicture()) return;
  int px, py;
  HitTestPixel(x, y, px, py);
  // Off the texture the last probed texel stays, whereas ProbeUnderPointer clears it.
  if (!InsideTexture(px, py)) return;
  _cursorX = px;
  _cursorY = py;
  UpdatePixelInfo();
}

void CMorwickView::TrackPointer(int x, int y)
{
  _pointerInside = true;
  _pointerX = x;
  _pointerY = y;
}

void CMorwickView::ProbeUnderPointer()
{
  // A pan does not probe; its end does.
  if (_panning) return;
  // Staying at -1 ends the test below before InsideTexture, which needs a current layer.
  int px = -1, py = -1;
  if (_pointerInside && GetShownPicture()) HitTestPixel(_pointerX, _pointerY, px, py);
  if (px < 0 || !InsideTexture(px, py))
  {
    ClearPixelInfo();
    return;
  }
  _cursorX = px;
  _cursorY = py;
  UpdatePixelInfo();
}

ViewCursor CMorwickView::CursorAt(int x, int y) const
{
  if (_panning) return ViewCursor::SizeAll;
  if (!GetShownPicture()) return ViewCursor::Arrow;
  int px, py;
  HitTestPixel(x, y, px, py);
  return InsideTexture(px, py) ? ViewCursor::Probe : ViewCursor::Arrow;
}

void CMorwickView::OnRButtonDown(int x, int y)
{
  _panning = true;
  _panStartX = x;
  _panStartY = y;
  _panLastX = _panLastY = 0;
  _window.SetCursorShape(ViewCursor::SizeAll);
  _window.CaptureMouse(true);
}

void CMorwickView::OnRButtonUp(int x, int y)
{
  if (!_panning) return;
  TrackPointer(x, y);
  // Still panning here, so the scroll itself does not probe.
  PanTo(_panStartX - x, _panStartY - y);
  _panning = false;
  _window.SetCursorShape(ViewCursor::Probe);
  _window.CaptureMouse(false);
  if (_panLastX != 0 || _panLastY != 0) ProbeUnderPointer();
}

void CMorwickView::PanTo(int offsetX, int offsetY)
{
  // Offsets count from the start of the pan: 10 and then 15 scroll by 10 and then 5.
  OnScrollBy(offsetX - _panLastX, offsetY - _panLastY);
  _panLastX = offsetX;
  _panLastY = offsetY;
}

void CMorwickView::ZoomAround(int x, int y, int step)
{
  int oldX, oldY, newX, newY;
  bool right = HitTestPixel(x, y, oldX, oldY);
  _zoom += step;
  UpdateScrollSizes();
  // Measured in the pane hit before the zoom, because the right pane's edge moves with the zoom
  // and a new hit test could choose the other one.
  ClientToPixel(x, y, right, newX, newY);
  ScrollAndMoveCursor(ZoomLength(oldX - newX, _zoom), ZoomLength(oldY - newY, _zoom));
  ProbeUnderPointer();
}

void CMorwickView::OnMouseWheel(int delta, int x, int y)
{
  if (!GetShownPicture()) return;
  TrackPointer(x, y);
  // Partial steps add up: three deltas of 50 make one step and leave 30.
  _wheel += delta;
  while (_wheel <= -WheelStep)
  {
    _wheel += WheelStep;
    if (_zoom < MaxZoom) ZoomAround(x, y, +1);
  }
  while (_wheel >= WheelStep)
  {
    _wheel -= WheelStep;
    if (_zoom > MinZoom) ZoomAround(x, y, -1);
  }
}

// --- scrolling

void CMorwickView::SetClientSize(int width, int height)
{
  _clientW = std::max(width, 0);
  _clientH = std::max(height, 0);
  // Scrolling to the same position clamps it to the limits of the new size.
  ScrollTo(_scrollX, _scrollY);
  _window.ScrollStateChanged();
}

void CMorwickView::UpdateScrollSizes()
{
  // Without a picture the scroll sizes and position stay as they were.
  if (!GetShownPicture()) return;
  ViewLayout layout = Layout();
  _scrollW = layout.ScrollWidth();
  _scrollH = layout.ScrollHeight();
  _scrollX = std::clamp(_scrollX, 0, ScrollLimitX());
  _scrollY = std::clamp(_scrollY, 0, ScrollLimitY());
  _window.ScrollStateChanged();
}

bool CMorwickView::OnScrollBy(int dx, int dy)
{
  int x = std::clamp(_scrollX + dx, 0, ScrollLimitX());
  int y = std::clamp(_scrollY + dy, 0, ScrollLimitY());
  if (x == _scrollX && y == _scrollY) return false;
  _scrollX = x;
  _scrollY = y;
  _window.ScrollStateChanged();
  _window.Invalidate(false);
  ProbeUnderPointer();
  return true;
}

void CMorwickView::ScrollAndMoveCursor(int dx, int dy)
{
  int x = std::clamp(_scrollX + dx, 0, ScrollLimitX());
  int y = std::clamp(_scrollY + dy, 0, ScrollLimitY());
  // From scroll 10, a dx of -25 stops at 0 and leaves a rest of -15.
  int restX = dx - (x - _scrollX), restY = dy - (y - _scrollY);
  _scrollX = x;
  _scrollY = y;
  _window.ScrollStateChanged();
  // The part that could not be scrolled moves the pointer instead, so the
  // texel stays under it.
  if (restX != 0 || restY != 0)
  {
    _window.MoveCursorBy(restX, restY);
    _pointerX = std::clamp(_pointerX + restX, 0, std::max(_clientW - 1, 0));
    _pointerY = std::clamp(_pointerY + restY, 0, std::max(_clientH - 1, 0));
  }
  _window.Invalidate(false);
}

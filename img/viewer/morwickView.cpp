#include "img/viewer/morwickView.h"
#include <algorithm>
#include <cstring>
#include "essentials/Strings/rString.h"
#include "img/Picture/errorMetric.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/panePicture.h"
#include "platform/viewerHost.h"

namespace
{
const uint32_t BackgroundGrey = 0xFF808080u;
const uint32_t FrameBlack = 0xFF000000u;
const int WheelStep = 120;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void FillRect(uint32_t *dst, int stride, const ViewRect &r)
{
  for (int y = r.top; y < r.bottom; ++y) std::fill_n(dst + static_cast<size_t>(y) * stride + r.left, r.Width(), BackgroundGrey);
}

ViewRect Intersect(const ViewRect &a, const ViewRect &b)
{
  ViewRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A one-pixel black border just inside frame, where it meets clip.
void DrawFrame(uint32_t *dst, int stride, const ViewRect &clip, const ViewRect &frame)
{
  if (frame.Width() <= 0 || frame.Height() <= 0) return;
  const ViewRect edges[] = {
    {frame.left, frame.top, frame.right, frame.top + 1},
    {frame.left, frame.bottom - 1, frame.right, frame.bottom},
    {frame.left, frame.top, frame.left + 1, frame.bottom},
    {frame.right - 1, frame.top, frame.right, frame.bottom},
  };
  for (const ViewRect &e : edges)
  {
    ViewRect r = Intersect(e, clip);
    for (int y = r.top; y < r.bottom; ++y) std::fill_n(dst + static_cast<size_t>(y) * stride + r.left, r.Width(), FrameBlack);
  }
}
} // namespace

int ViewWindow::TextWidth(const char *text) { return static_cast<int>(strlen(text)) * 8; }

CMorwickView::CMorwickView(ViewWindow &window, ViewFrame &frame) : _window(window), _frame(frame) {}

// --- layers and documents

LayerItem *CMorwickView::GetCurrentLayer() const { return _doc ? _doc->GetLayer(_layer) : nullptr; }

PictureData *CMorwickView::GetShownPicture() const
{
  LayerItem *layer = GetCurrentLayer();
  return layer && layer->IsFilled() ? layer->GetPicture() : nullptr;
}

ViewLayout CMorwickView::Layout() const
{
  LayerItem *layer = GetShownPicture() ? GetCurrentLayer() : nullptr;
  return layer ? ViewLayout(layer->FullWidth(), layer->FullHeight(), _zoom, _rightMode != ChannelNone) : ViewLayout();
}

bool CMorwickView::InsideTexture(int px, int py) const
{
  LayerItem *layer = GetCurrentLayer();
  return px >= 0 && py >= 0 && px < layer->FullWidth() && py < layer->FullHeight();
}

void CMorwickView::ClearPixelInfo()
{
  _cursorX = _cursorY = -1;
  _frame.SetPixelInfo(-1, -1, -1, -1, -1, -1);
}

void CMorwickView::OnInitialUpdate()
{
  _layer = 0;
  ClearPixelInfo();
  if (Picture *pic = GetShownPicture()) _leftFormat = _rightFormat = pic->GetFormat();
  OnUpdate();
  if (LayerItem *first = _doc ? _doc->GetLayer(0) : nullptr) _doc->Host().SelectSourceFormat(first->GetSourceFormat());
}

void CMorwickView::OnUpdate()
{
  if (Picture *pic = GetShownPicture()) _leftFormat = _rightFormat = pic->GetFormat();
  ClearPixelInfo();
  Refresh(true);
}

void CMorwickView::Refresh(bool rebuild)
{
  UpdateScrollSizes();
  _window.Invalidate(true);
  if (rebuild) RebuildBitmaps(true, true);
  UpdateColorInfo();
}

void CMorwickView::ComputeDifferences()
{
  // Own weights: the encoder's process-wide ones are left as they are.
  _diffRGB = _rightPicture.Difference(_leftPicture, MetricWeights(TexErrEye));
  _diffXYZ = _rightPicture.Difference(_leftPicture, MetricWeights(TexErrDistance));
}

void CMorwickView::RebuildBitmaps(bool left, bool right)
{
  Picture *pic = GetShownPicture();
  if (!pic)
  {
    _leftBitmap.Clear();
    _rightBitmap.Clear();
    return;
  }
  WaitCursor wait(_doc->Host());
  _doc->Host().SetStatusText(DocText::Busy);
  if (left)
  {
    if (_leftMode != ChannelNone) PrepareDisplayPicture(_leftPicture, _leftFormat, *pic);
    else _leftPicture.Clear();
    BuildDisplayBitmap(_leftBitmap, _leftPicture, _rightPicture, _leftMode);
  }
  if (right)
  {
    if (_rightMode != ChannelNone) PrepareDisplayPicture(_rightPicture, _rightFormat, *pic);
    else _rightPicture.Clear();
  }
  // A difference pane compares with the left pane as it is now.
  if (right || (left && _rightMode == ChannelDifference))
  {
    if (_rightMode == ChannelDifference) ComputeDifferences();
    BuildDisplayBitmap(_rightBitmap, _rightPicture, _leftPicture, _rightMode);
  }
  _doc->Host().SetStatusText(DocText::Ready);
}

void CMorwickView::SetLeftMode(int mode)
{
  if (mode == _leftMode) return;
  _leftMode = mode;
  RebuildBitmaps(true, false);
  _window.Invalidate(true);
}

void CMorwickView::SetRightMode(int mode)
{
  if (mode == _rightMode) return;
  _rightMode = mode;
  RebuildBitmaps(false, true);
  UpdateScrollSizes();
  _window.Invalidate(true);
}

void CMorwickView::SetLeftFormat(TexFormat format)
{
  if (format == _leftFormat) return;
  _leftFormat = format;
  RebuildBitmaps(true, false);
  _window.Invalidate(true);
}

void CMorwickView::SetRightFormat(TexFormat format)
{
  if (format == _rightFormat) return;
  _rightFormat = format;
  RebuildBitmaps(false, true);
  _window.Invalidate(true);
}

// --- commands

bool CMorwickView::OnCommand(int id)
{
  switch (id)
  {
  case IdNextLayer: OnNextLayer(); return true;
  case IdPrevLayer: OnPrevLayer(); return true;
  case IdZoomIn: OnZoomIn(); return true;
  case IdZoomOut: OnZoomOut(); return true;
  case IdPreviewMipmapsHints: OnPreviewMipmapsHints(); return true;
  case IdPreviewMipmapsFadeOut: OnPreviewMipmapsFadeOut(); return true;
  case IdPreviewMipmapsDefault: OnPreviewMipmapsDefault(); return true;
  case IdPreviewMipmapsNormalMap: OnPreviewMipmapsNormalMap(); return true;
  case IdPreviewMipmapsNormalMapFade: OnPreviewMipmapsNormalMapFade(); return true;
  case IdPreviewMipmapsAlphaNoise: OnPreviewMipmapsAlphaNoise(); return true;
  default: return false;
  }
}

void CMorwickView::OnNextLayer()
{
  if (_doc && _layer < _doc->LayerCount() - 1) ++_layer;
  Refresh(true);
}

void CMorwickView::OnPrevLayer()
{
  if (_layer > 0) --_layer;
  Refresh(true);
}

void CMorwickView::OnZoomIn()
{
  _wheel = 0;
  if (_zoom < MaxZoom)
  {
    ++_zoom;
    Refresh(false);
  }
}

void CMorwickView::OnZoomOut()
{
  _wheel = 0;
  if (_zoom > MinZoom)
  {
    --_zoom;
    Refresh(false);
  }
}

void CMorwickView::PreviewMipmaps(MipmapPreviewKind kind)
{
  _layer = 0;
  if (_doc) _doc->PreviewMipmaps(kind);
}

// --- colours and the probe

void CMorwickView::UpdateColorInfo()
{
  Picture *pic = GetShownPicture();
  if (!pic) return;
  int r, g, b, a;
  pic->GetMaxChannelsScaled(r, g, b, a);
  _frame.SetMaxColor(r, g, b);
  PackedColor avg = pic->GetAverageColor();
  if ((avg.R8() == 0 && avg.G8() == 0 && avg.B8() == 0) || _layer > 0) avg = pic->ComputeAverageColor();
  _frame.SetAverageColor(avg.R8(), avg.G8(), avg.B8());
}

void CMorwickView::GetCursorPixel(int &a, int &r, int &g, int &b) const
{
  a = r = g = b = -1;
  const Picture *pic = GetShownPicture();
  if (!pic || _cursorX < 0 || _cursorY < 0) return;
  // The cursor pixel is in full-size texels; the layer is halved shift times.
  int shift = GetCurrentLayer()->LevelShift();
  int x = _cursorX >> shift, y = _cursorY >> shift;
  if (x >= pic->Width() || y >= pic->Height() || (!pic->HasPixels() && !pic->HasIndices())) return;
  PackedColor c = pic->GetPixel(x, y);
  a = c.A8();
  r = c.R8();
  g = c.G8();
  b = c.B8();
}

void CMorwickView::UpdatePixelInfo()
{
  int a, r, g, b;
  GetCursorPixel(a, r, g, b);
  _frame.SetPixelInfo(_cursorX, _cursorY, r, g, b, a);
}

// --- geometry

void CMorwickView::ClientToPixel(int x, int y, bool rightPane, int &px, int &py) const
{
  x += _scrollX;
  y += _scrollY;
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
  if (_panning)
  {
    PanTo(_panStartX - x, _panStartY - y);
    return;
  }
  if (!GetShownPicture()) return;
  int px, py;
  HitTestPixel(x, y, px, py);
  if (!InsideTexture(px, py)) return;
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
  PanTo(_panStartX - x, _panStartY - y);
  _panning = false;
  _window.SetCursorShape(ViewCursor::Probe);
  _window.CaptureMouse(false);
}

void CMorwickView::PanTo(int offsetX, int offsetY)
{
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
  ClientToPixel(x, y, right, newX, newY);
  ScrollAndMoveCursor(ZoomLength(oldX - newX, _zoom), ZoomLength(oldY - newY, _zoom));
}

void CMorwickView::OnMouseWheel(int delta, int x, int y)
{
  if (!GetShownPicture()) return;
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
  ScrollTo(_scrollX, _scrollY);
  _window.ScrollStateChanged();
}

void CMorwickView::UpdateScrollSizes()
{
  if (!GetShownPicture()) return;
  ViewLayout layout = Layout();
  _scrollW = layout.ScrollWidth();
  _scrollH = layout.ScrollHeight();
  _scrollX = Clamp(_scrollX, 0, ScrollLimitX());
  _scrollY = Clamp(_scrollY, 0, ScrollLimitY());
  _window.ScrollStateChanged();
}

bool CMorwickView::OnScrollBy(int dx, int dy)
{
  int x = Clamp(_scrollX + dx, 0, ScrollLimitX());
  int y = Clamp(_scrollY + dy, 0, ScrollLimitY());
  if (x == _scrollX && y == _scrollY) return false;
  _scrollX = x;
  _scrollY = y;
  _window.ScrollStateChanged();
  _window.Invalidate(false);
  return true;
}

void CMorwickView::ScrollAndMoveCursor(int dx, int dy)
{
  int x = Clamp(_scrollX + dx, 0, ScrollLimitX());
  int y = Clamp(_scrollY + dy, 0, ScrollLimitY());
  int restX = dx - (x - _scrollX), restY = dy - (y - _scrollY);
  _scrollX = x;
  _scrollY = y;
  _window.ScrollStateChanged();
  // The part that could not be scrolled moves the pointer instead, so the
  // texel stays under it.
  if (restX != 0 || restY != 0) _window.MoveCursorBy(restX, restY);
  _window.Invalidate(false);
}

// --- drawing

void CMorwickView::PaintPane(uint32_t *dst, int stride, const ViewRect &clip, const ViewRect &pane,
                             const DisplayBitmap &bitmap) const
{
  ViewRect r = Intersect(pane, clip);
  if (bitmap.Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  // Nearest texel of every screen column and row, as a colour-on-colour
  // stretch of the whole bitmap over the pane.
  const long long pw = pane.Width(), ph = pane.Height();
  std::vector<int> columns(static_cast<size_t>(r.Width()));
  for (int x = r.left; x < r.right; ++x) columns[x - r.left] = static_cast<int>((x - pane.left) * bitmap.width / pw);
  for (int y = r.top; y < r.bottom; ++y)
  {
    int sy = static_cast<int>((y - pane.top) * bitmap.height / ph);
    const uint32_t *src = bitmap.bits.data() + static_cast<size_t>(sy) * bitmap.width;
    uint32_t *row = dst + static_cast<size_t>(y) * stride + r.left;
    for (size_t i = 0; i < columns.size(); ++i) row[i] = src[columns[i]];
  }
}

void CMorwickView::Paint(uint32_t *dst, int stride, const ViewRect &clipIn) const
{
  ViewRect clip = Intersect(clipIn, {0, 0, _clientW, _clientH});
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  FillRect(dst, stride, clip);
  if (!GetShownPicture()) return;
  ViewLayout layout = Layout();
  const int ox = -_scrollX, oy = -_scrollY;
  if (_leftMode != ChannelNone)
  {
    PaintPane(dst, stride, clip, layout.LeftPane().Offset(ox, oy), _leftBitmap);
    DrawFrame(dst, stride, clip, layout.LeftFrame().Offset(ox, oy));
  }
  if (_rightMode != ChannelNone)
  {
    PaintPane(dst, stride, clip, layout.RightPane().Offset(ox, oy), _rightBitmap);
    DrawFrame(dst, stride, clip, layout.RightFrame().Offset(ox, oy));
  }
}

std::vector<ViewText> CMorwickView::Texts() const
{
  std::vector<ViewText> texts;
  if (!GetShownPicture()) return texts;
  ViewLayout layout = Layout();
  int y = layout.TextTop() - _scrollY;
  RString size = FormatByteSize(static_cast<unsigned>(_leftPicture.GetDataSize()));
  std::string left = std::string("Size: ") + size.Data();
  int cx = _window.TextWidth(left.c_str());
  texts.push_back({5 - _scrollX, y, left});
  int x = std::max(layout.RightPaneLeft(), cx + 15) - _scrollX;
  if (_rightMode == ChannelDifference)
    texts.push_back({x, y, Format("Diff: XYZ=%g, RGB=%g", _diffXYZ, _diffRGB).Data()});
  else if (_rightMode != ChannelNone)
    texts.push_back({x, y, std::string("Size: ") + FormatByteSize(static_cast<unsigned>(_rightPicture.GetDataSize())).Data()});
  return texts;
}

#include "img/viewer/morwickView.h"
#include <cstring>
#include "essentials/Containers/enumNames.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "img/viewer/viewBarLists.h"
#include "img/viewer/viewerHost.h"

// Without a toolkit: a fixed pitch of 8 pixels.
int ViewWindow::TextWidth(const char *text) { return static_cast<int>(strlen(text)) * 8; }

CMorwickView::CMorwickView(ViewWindow &window, ViewFrame &frame) : _window(window), _frame(frame) {}

CMorwickView::~CMorwickView() = default;

// --- layers and documents

LayerItem *CMorwickView::GetCurrentLayer() const { return _doc ? _doc->GetLayer(_layer) : nullptr; }

PictureData *CMorwickView::GetShownPicture() const
{
  LayerItem *layer = GetCurrentLayer();
  return layer && layer->IsFilled() ? layer->GetPicture() : nullptr;
}

const Picture *CMorwickView::GetStraightPicture() const
{
  PictureData *pic = GetShownPicture();
  return pic && pic == _panes.straightOf.GetRef() ? _panes.straight.GetRef() : pic;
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
  OnUpdate();
  SelectFirstLayerFormat();
}

void CMorwickView::SelectFirstLayerFormat()
{
  if (LayerItem *first = _doc ? _doc->GetLayer(0) : nullptr) _doc->Host().SelectSourceFormat(first->GetSourceFormat());
}

void CMorwickView::OnUpdate()
{
  // The format the view bar's lists show for the layer: a source format they
  // do not offer (P8, DXT2, DXT4, a TGA's) is shown, and sized, as ARGB8888.
  if (GetShownPicture()) _leftFormat = _rightFormat = TexFormat(ListedFormat(GetCurrentLayer()->GetSourceFormat()));
  ClearPixelInfo();
  Refresh(true);
}

void CMorwickView::OnDocumentUpdate(ViewerHost::ViewUpdate what)
{
  // While a file is read the layers are empty: nothing is shown, and the
  // level stays for the file's levels once they are in.
  if (what == ViewerHost::ViewUpdate::Loading)
  {
    OnUpdate();
    return;
  }
  // A save, a reload or the next file of the folder shows the level shown
  // before, where the new layers have it; never the empty view of a level
  // they lack. What a script made or changed is on the top level: shown
  // there.
  if (what == ViewerHost::ViewUpdate::TopLevel || !GetShownPicture()) _layer = 0;
  OnUpdate();
  if (what == ViewerHost::ViewUpdate::Opened) SelectFirstLayerFormat();
}

void CMorwickView::Refresh(bool rebuild)
{
  UpdateScrollSizes();
  if (rebuild) RebuildBitmaps(true, true);
  // Invalidated once the bitmaps are new: the status texts of the rebuild
  // are drawn at once, and a toolkit may paint the whole window with them,
  // which would spend an earlier invalidation on the old bitmaps.
  _window.Invalidate(true);
  UpdateColorInfo();
}

void CMorwickView::RebuildBitmaps(bool left, bool right)
{
  PaneOrder order{left, right, _leftMode, _rightMode, _leftFormat, _rightFormat};
  if (_build)
  {
    order = order.With(_build->Order());
    StopBuild();
  }
  PictureData *layer = GetShownPicture();
  if (!layer)
  {
    _panes.leftBitmap.Clear();
    _panes.rightBitmap.Clear();
    _panes.straightOf.Free();
    _panes.straight.Free();
    return;
  }
  ViewerHost &host = _doc->Host();
  if (PaneBuild::Worthwhile(host, *layer, order))
  {
    host.SetStatusText(DocText::Busy);
    _build = std::make_unique<PaneBuild>(host, *layer, order, _panes.WithoutBitmaps(),
                                         [this](ViewPanes &built) { FinishBuild(built); });
    return;
  }
  WaitCursor wait(host);
  host.SetStatusText(DocText::Busy);
  // A big texture takes seconds through the writer: the status bar says so.
  BuildPanes(_panes, *layer, order, [&](TexFormat format) {
    const char *name = FindEnumName(GetEnumNames(format), format).Data();
    host.SetStatusText(FormatString2(DocText::Converting, name, nullptr));
  });
  host.SetStatusText(DocText::Ready);
}

void CMorwickView::FinishBuild(ViewPanes &built)
{
  const PaneOrder order = _build->Order();
  _build.reset();
  // A bitmap the build did not make stays as the view had it.
  if (!order.left) built.leftBitmap = std::move(_panes.leftBitmap);
  if (!order.RightBitmap()) built.rightBitmap = std::move(_panes.rightBitmap);
  _panes = std::move(built);
  _doc->Host().SetStatusText(DocText::Ready);
  _window.Invalidate(true);
  // The colours and the probed pixel of a straight copy made by the build.
  UpdateColorInfo();
  UpdatePixelInfo();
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
  bool step = _doc && _layer < _doc->LayerCount() - 1;
  if (step) ++_layer;
  Refresh(true);
  if (step) ProbeUnderPointer();
}

void CMorwickView::OnPrevLayer()
{
  bool step = _layer > 0;
  if (step) --_layer;
  Refresh(true);
  if (step) ProbeUnderPointer();
}

void CMorwickView::OnZoomIn()
{
  _wheel = 0;
  if (_zoom < MaxZoom)
  {
    ++_zoom;
    Refresh(false);
    ProbeUnderPointer();
  }
}

void CMorwickView::OnZoomOut()
{
  _wheel = 0;
  if (_zoom > MinZoom)
  {
    --_zoom;
    Refresh(false);
    ProbeUnderPointer();
  }
}

void CMorwickView::PreviewMipmaps(MipmapPreviewKind kind)
{
  // A preview starts at the top level; without a picture (a file still being
  // read) there is none, and the level stays for the file's levels.
  if (!_doc || !_doc->HasPicture()) return;
  _layer = 0;
  _doc->PreviewMipmaps(kind);
}

// --- colours and the probe

void CMorwickView::UpdateColorInfo()
{
  PictureData *pic = GetShownPicture();
  if (!pic)
  {
    // Nothing shown: no colours of an earlier texture stay.
    _frame.SetMaxColor(-1, -1, -1);
    _frame.SetAverageColor(-1, -1, -1);
    return;
  }
  const bool top = _layer == 0;
  const LayerColors *read = GetCurrentLayer()->ReadColors(top);
  // Measured once the panes are built: the straight copy is theirs.
  if (!read && _build) return;
  const LayerColors colors = read ? *read : MeasureLayerColors(*pic, *GetStraightPicture(), top);
  _frame.SetMaxColor(colors.maxR, colors.maxG, colors.maxB);
  _frame.SetAverageColor(colors.average.R8(), colors.average.G8(), colors.average.B8());
}

void CMorwickView::GetCursorPixel(int &a, int &r, int &g, int &b) const
{
  a = r = g = b = -1;
  const Picture *pic = GetStraightPicture();
  if (!pic || _cursorX < 0 || _cursorY < 0) return;
  // The cursor pixel is in full-size texels; the layer is halved shift times.
  int shift = GetCurrentLayer()->LevelShift();
  int x = LayerTexel(_cursorX, shift), y = LayerTexel(_cursorY, shift);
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

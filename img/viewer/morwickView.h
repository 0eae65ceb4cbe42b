#pragma once
#include <memory>
#include <string>
#include <vector>
#include "img/Picture/picture.h"
#include "img/viewer/channelDisplayMode.h"
#include "img/viewer/displayBitmap.h"
#include "img/viewer/viewGeometry.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/paneBuild.h"
#include "img/viewer/viewPanes.h"
#include "img/viewer/viewServices.h"
#include "img/viewer/viewerHost.h"

// Command ids that the view handles.
enum ViewCommandId
{
  IdNextLayer = 32776,
  IdPrevLayer = 32777,
  IdZoomIn = 32780,
  IdZoomOut = 32781,
  IdPreviewMipmapsHints = 32811,
  IdPreviewMipmapsFadeOut = 32814,
  IdPreviewMipmapsDefault = 32816,
  IdPreviewMipmapsNormalMap = 32817,
  IdPreviewMipmapsNormalMapFade = 32834,
  IdPreviewMipmapsAlphaNoise = 32836,
};

// A text line drawn in the view, at its top-left corner in client
// coordinates.
struct ViewText
{
  int x = 0, y = 0;
  std::string text;
};

// The texture view without a toolkit: the current layer in a left pane and,
// when the right mode is not None, in a right pane beside it, each in its own
// display mode and simulated pixel format. It keeps the zoom, the scroll
// position, the pan and the probed pixel, paints the client area into a
// 32-bit image and tells the toolkit through ViewWindow what to do.
class CMorwickView
{
public:
  CMorwickView(ViewWindow &window, ViewFrame &frame);
  ~CMorwickView();
  CMorwickView(const CMorwickView &) = delete;
  CMorwickView &operator=(const CMorwickView &) = delete;

  void SetDocument(CMorwickDoc *doc) { _doc = doc; }
  CMorwickDoc *GetDocument() const { return _doc; }

  // --- document changes
  // Back to layer 0, shown anew; the frame's format lists select the first
  // layer's source format.
  void OnInitialUpdate();
  // The current layer shown anew: panes in the layer's own format, rebuilt.
  void OnUpdate();
  // The update that the document asks for after every change of its layers.
  void OnDocumentUpdate(ViewerHost::ViewUpdate what);

  // --- the view bar; each does nothing when the value is unchanged
  void SetLeftMode(int mode);
  void SetRightMode(int mode);
  void SetLeftFormat(TexFormat format);
  void SetRightFormat(TexFormat format);
  int GetLeftMode() const { return _leftMode; }
  int GetRightMode() const { return _rightMode; }
  TexFormat GetLeftFormat() const { return _leftFormat; }
  TexFormat GetRightFormat() const { return _rightFormat; }

  // --- commands
  // Runs a command of the view's table; false when it has none of that id.
  // The view's commands are always enabled.
  bool OnCommand(int id);
  void OnNextLayer();
  void OnPrevLayer();
  void OnZoomIn();
  void OnZoomOut();
  // Layer 0, then the document's mipmap preview of that kind.
  void PreviewMipmaps(MipmapPreviewKind kind);
  void OnPreviewMipmapsHints() { PreviewMipmaps(MipmapPreviewHints); }
  void OnPreviewMipmapsFadeOut() { PreviewMipmaps(MipmapPreviewFadeOut); }
  void OnPreviewMipmapsDefault() { PreviewMipmaps(MipmapPreviewDefault); }
  void OnPreviewMipmapsNormalMap() { PreviewMipmaps(MipmapPreviewNormalMap); }
  void OnPreviewMipmapsNormalMapFade() { PreviewMipmaps(MipmapPreviewNormalMapFade); }
  void OnPreviewMipmapsAlphaNoise() { PreviewMipmaps(MipmapPreviewAlphaNoise); }

  // --- input, points in client coordinates
  void OnMouseMove(int x, int y);
  void OnRButtonDown(int x, int y);
  void OnRButtonUp(int x, int y);
  void OnCaptureChanged() { _panning = false; }
  // The pointer left the client area.
  void OnMouseLeave() { _pointerInside = false; }
  // The cursor shape for the point under the mouse in the client area.
  ViewCursor CursorAt(int x, int y) const;
  // Positive delta rolls away from the user (zooms out), 120 a step.
  void OnMouseWheel(int delta, int x, int y);

  // --- scrolling
  void SetClientSize(int width, int height);
  int ClientWidth() const { return _clientW; }
  int ClientHeight() const { return _clientH; }
  int ScrollX() const { return _scrollX; }
  int ScrollY() const { return _scrollY; }
  int ScrollWidth() const { return _scrollW; }
  int ScrollHeight() const { return _scrollH; }
  // The largest scroll positions; 0 on an axis that has no scroll bar.
  int ScrollLimitX() const { return _scrollW > _clientW ? _scrollW - _clientW : 0; }
  int ScrollLimitY() const { return _scrollH > _clientH ? _scrollH - _clientH : 0; }
  // Scrolls by (dx, dy), clamped to the scroll range; true when it moved.
  bool OnScrollBy(int dx, int dy);
  void ScrollTo(int x, int y) { OnScrollBy(x - _scrollX, y - _scrollY); }
  void UpdateScrollSizes();

  // --- geometry
  ViewLayout Layout() const;
  // A client point to a full-size texel of the left or the right pane.
  void ClientToPixel(int x, int y, bool rightPane, int &px, int &py) const;
  // As ClientToPixel with the pane the point belongs to; answers that pane.
  bool HitTestPixel(int x, int y, int &px, int &py) const;

  // --- state
  int GetZoom() const { return _zoom; }
  int GetLayerIndex() const { return _layer; }
  int GetCursorPixelX() const { return _cursorX; }
  int GetCursorPixelY() const { return _cursorY; }
  bool IsPanning() const { return _panning; }
  double GetDifferenceXYZ() const { return _panes.diffXYZ; }
  double GetDifferenceRGB() const { return _panes.diffRGB; }
  const Picture &GetLeftPanePicture() const { return _panes.left.Get(); }
  const Picture &GetRightPanePicture() const { return _panes.right.Get(); }
  // The format the pane's picture is shown in.
  TexFormat GetLeftPaneFormat() const { return _panes.left.GetFormat(); }
  const DisplayBitmap &GetLeftBitmap() const { return _panes.leftBitmap; }
  const DisplayBitmap &GetRightBitmap() const { return _panes.rightBitmap; }

  // The document's layer at the current index; null outside the list.
  LayerItem *GetCurrentLayer() const;
  // The current layer's picture when the layer is filled and has one.
  PictureData *GetShownPicture() const;
  // That picture with straight colour, as the panes show it and the probe
  // reads it: the layer's own, or the copy of a texture stored premultiplied
  // (DXT2, DXT4) made when its panes were built.
  const Picture *GetStraightPicture() const;
  // The current layer's pixel under the cursor; all -1 without one.
  void GetCursorPixel(int &a, int &r, int &g, int &b) const;

  // Scroll sizes, both panes rebuilt when asked, repaint, the colour lines.
  void Refresh(bool rebuild);
  // The panes of a big texture are rebuilt off the window's thread when the
  // host posts tasks to it (see PaneBuild): meanwhile the view shows the
  // panes as they were, the status bar says "Busy", and the new panes are
  // shown once they are in. A rebuild asked for meanwhile stops that one and
  // builds the panes of both.
  void RebuildBitmaps(bool left, bool right);
  // The panes are being rebuilt off the window's thread.
  bool IsBuilding() const { return _build != nullptr; }
  // Ends that rebuild at once (the window closes); the panes stay as they
  // were.
  void StopBuild() { _build.reset(); }
  void UpdateColorInfo();
  void UpdatePixelInfo();

  // --- drawing
  // Paints the client rectangle clip (client coordinates) into dst, an image
  // of the client's size with stride pixels a row: grey background, the
  // panes stretched by the zoom and their black frames.
  void Paint(uint32_t *dst, int stride, const ViewRect &clip) const;
  // The size and difference texts of the text line; none without a layer.
  std::vector<ViewText> Texts() const;

private:
  void SelectFirstLayerFormat();
  // Inside the current layer's full size.
  bool InsideTexture(int px, int py) const;
  void ClearPixelInfo();
  // After the layer, the zoom or the scroll position changed: the pixel
  // line speaks of the texel now under the pointer, or is cleared when the
  // pointer is not over the texture.
  void ProbeUnderPointer();
  void TrackPointer(int x, int y);
  void PanTo(int offsetX, int offsetY);
  void ScrollAndMoveCursor(int dx, int dy);
  void ZoomAround(int x, int y, int step);
  void PaintPane(uint32_t *dst, int stride, const ViewRect &clip, const ViewRect &pane,
                 const DisplayBitmap &bitmap) const;
  // The panes built off the window's thread, shown.
  void FinishBuild(ViewPanes &built);

  ViewWindow &_window;
  ViewFrame &_frame;
  CMorwickDoc *_doc = nullptr;

  int _layer = 0;
  int _wheel = 0;
  int _zoom = 0;
  int _leftMode = ChannelRGBA;
  int _rightMode = ChannelNone;
  TexFormat _leftFormat = TexFormARGB8888;
  TexFormat _rightFormat = TexFormARGB8888;
  ViewPanes _panes;
  bool _panning = false;
  int _panStartX = 0, _panStartY = 0;
  int _panLastX = 0, _panLastY = 0;
  int _cursorX = -1, _cursorY = -1;
  // Where the pointer is in the client area, as the last mouse event had it.
  bool _pointerInside = false;
  int _pointerX = 0, _pointerY = 0;

  int _clientW = 0, _clientH = 0;
  int _scrollX = 0, _scrollY = 0;
  int _scrollW = 0, _scrollH = 0;
  // Last: its end waits for the rebuild under way, before the rest goes.
  std::unique_ptr<PaneBuild> _build;
};

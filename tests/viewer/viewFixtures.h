#pragma once
#include <functional>
#include <string>
#include <vector>
#include "img/Picture/picture.h"
#include "img/viewer/morwickView.h"

// Layers held by the test: each a picture (or none), its level shift and the
// full size derived from them.
struct FakeLayer
{
  bool filled = true;
  Picture picture;
  int shift = 0;
};

class FakeDocument : public ViewDocument
{
public:
  std::vector<FakeLayer> layers;
  std::vector<int> previews;

  int LayerCount() const override { return static_cast<int>(layers.size()); }
  Picture *LayerPicture(int index) override
  {
    FakeLayer &l = layers[index];
    return l.filled && (l.picture.HasPixels() || l.picture.HasIndices()) ? &l.picture : nullptr;
  }
  int LayerShift(int index) const override { return layers[index].shift; }
  void LayerFullSize(int index, int &w, int &h) const override
  {
    w = layers[index].picture.Width() << layers[index].shift;
    h = layers[index].picture.Height() << layers[index].shift;
  }
  void PreviewMipmaps(int kind) override { previews.push_back(kind); }
};

// Records what the view sends to the frame.
class RecordingFrame : public ViewFrame
{
public:
  std::vector<std::string> statuses;
  int pixel[6] = {-2, -2, -2, -2, -2, -2};
  int avg[3] = {-1, -1, -1}, max[3] = {-1, -1, -1};
  int selectCalls = 0;

  void SetStatusText(const char *t) override { statuses.push_back(t); }
  void SetAverageColor(int r, int g, int b) override { avg[0] = r, avg[1] = g, avg[2] = b; }
  void SetMaxColor(int r, int g, int b) override { max[0] = r, max[1] = g, max[2] = b; }
  void SetPixelInfo(int x, int y, int r, int g, int b, int a) override
  {
    int v[6] = {x, y, r, g, b, a};
    std::copy(v, v + 6, pixel);
  }
  void SelectSourceFormat() override { ++selectCalls; }
};

// Records the window requests; text is 7 pixels a character.
class RecordingWindow : public ViewWindow
{
public:
  int cursorMovedX = 0, cursorMovedY = 0;
  bool captured = false;
  ViewCursor shape = ViewCursor::Arrow;
  int invalidations = 0;

  void Invalidate(bool) override { ++invalidations; }
  void SetCursorShape(ViewCursor c) override { shape = c; }
  void CaptureMouse(bool c) override { captured = c; }
  void MoveCursorBy(int dx, int dy) override { cursorMovedX += dx, cursorMovedY += dy; }
  int TextWidth(const char *text) override { return static_cast<int>(std::string(text).size()) * 7; }
};

// A w x h picture whose pixels come from f(x, y).
inline Picture MakePicture(int w, int h, const std::function<PackedColor(int, int)> &f,
                           TexFormat format = TexFormARGB8888)
{
  Picture p;
  p.AllocPixels(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Pixels()[y * w + x] = f(x, y);
  p.SetFormat(format);
  return p;
}

inline Picture Uniform(int w, int h, PackedColor c, TexFormat format = TexFormARGB8888)
{
  return MakePicture(w, h, [c](int, int) { return c; }, format);
}

// A view over a document, with a client area of the given size.
struct ViewRig
{
  FakeDocument doc;
  RecordingFrame frame;
  RecordingWindow window;
  CMorwickView view{window, frame};

  explicit ViewRig(int clientW = 400, int clientH = 300)
  {
    view.SetDocument(&doc);
    view.SetClientSize(clientW, clientH);
  }
  void AddLayer(Picture p, int shift = 0)
  {
    FakeLayer l;
    l.picture = std::move(p);
    l.shift = shift;
    doc.layers.push_back(std::move(l));
  }
  // The client area painted into an image.
  std::vector<uint32_t> Paint() const
  {
    std::vector<uint32_t> img(static_cast<size_t>(view.ClientWidth()) * view.ClientHeight(), 0);
    view.Paint(img.data(), view.ClientWidth(), {0, 0, view.ClientWidth(), view.ClientHeight()});
    return img;
  }
};

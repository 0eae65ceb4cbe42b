#pragma once
#include <functional>
#include <string>
#include <vector>
#include "img/Picture/picture.h"
#include "img/viewer/morwickView.h"
#include "tests/viewer/scriptedViewerHost.h"

// Records the info bar's lines that the view sends.
class RecordingFrame : public ViewFrame
{
public:
  int pixel[6] = {-2, -2, -2, -2, -2, -2};
  int avg[3] = {-1, -1, -1}, max[3] = {-1, -1, -1};

  void SetAverageColor(int r, int g, int b) override { avg[0] = r, avg[1] = g, avg[2] = b; }
  void SetMaxColor(int r, int g, int b) override { max[0] = r, max[1] = g, max[2] = b; }
  void SetPixelInfo(int x, int y, int r, int g, int b, int a) override
  {
    int v[6] = {x, y, r, g, b, a};
    std::copy(v, v + 6, pixel);
  }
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

// A view over a document with a scripted host, with a client area of the
// given size. The document's view updates reach the view.
struct ViewRig
{
  ScriptedViewerHost host;
  CMorwickDoc doc{host};
  RecordingFrame frame;
  RecordingWindow window;
  CMorwickView view{window, frame};

  explicit ViewRig(int clientW = 400, int clientH = 300)
  {
    view.SetDocument(&doc);
    view.SetClientSize(clientW, clientH);
    host.onUpdateViews = [this](ViewerHost::ViewUpdate what) { view.OnDocumentUpdate(what); };
  }
  // A generated layer of its own size after the layers there are.
  void AddLayer(const Picture &p) { doc.AddGeneratedLayer(new PictureData(p)); }
  Picture &LayerPicture(int index) { return *doc.GetLayer(index)->GetPicture(); }
  // The client area painted into an image.
  std::vector<uint32_t> Paint() const
  {
    std::vector<uint32_t> img(static_cast<size_t>(view.ClientWidth()) * view.ClientHeight(), 0);
    view.Paint(img.data(), view.ClientWidth(), {0, 0, view.ClientWidth(), view.ClientHeight()});
    return img;
  }
};

#pragma once

class Picture;

// What the view reads of the document: its layers and the mipmap preview.
class ViewDocument
{
public:
  virtual ~ViewDocument() = default;
  virtual int LayerCount() const = 0;
  // The picture of a filled layer with a picture; null otherwise or for an
  // index outside the list.
  virtual Picture *LayerPicture(int index) = 0;
  // How many times the layer is halved against the full texture.
  virtual int LayerShift(int index) const = 0;
  // The size of the top level.
  virtual void LayerFullSize(int index, int &width, int &height) const = 0;
  virtual void PreviewMipmaps(int kind) = 0;
};

// The main frame's lines that the view feeds.
class ViewFrame
{
public:
  virtual ~ViewFrame() = default;
  virtual void SetStatusText(const char *) {}
  virtual void SetAverageColor(int, int, int) {}
  virtual void SetMaxColor(int, int, int) {}
  // A negative x, red or alpha clears the line.
  virtual void SetPixelInfo(int, int, int, int, int, int) {}
  // Selects the document's source format in the format lists.
  virtual void SelectSourceFormat() {}
};

enum class ViewCursor
{
  Arrow,
  SizeAll,
  // A 17 x 17 square with a dotted cross, hot spot at its centre.
  Probe,
};

// The window services the view needs of its toolkit.
class ViewWindow
{
public:
  virtual ~ViewWindow() = default;
  // The view must be painted again; erase asks for the background too.
  virtual void Invalidate(bool erase) { (void)erase; }
  // Scroll sizes or positions changed: the scroll bars follow.
  virtual void ScrollStateChanged() {}
  virtual void SetCursorShape(ViewCursor) {}
  virtual void CaptureMouse(bool capture) { (void)capture; }
  // Moves the mouse pointer by (dx, dy), keeping it inside the client area.
  virtual void MoveCursorBy(int dx, int dy) { (void)dx, (void)dy; }
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
  // Width in pixels of a text in the view's font (height 17, fixed pitch).
  virtual int TextWidth(const char *text);
};

#pragma once

// The info bar's lines that the view feeds (the main frame shows them). The
// status text, the wait cursor and the format lists go through the
// document's host.
class ViewFrame
{
public:
  virtual ~ViewFrame() = default;
  // The average and maximum colour lines; a negative red clears the line
  // (no texture shown).
  virtual void SetAverageColor(int, int, int) {}
  virtual void SetMaxColor(int, int, int) {}
  // A negative x, red or alpha clears the line.
  virtual void SetPixelInfo(int, int, int, int, int, int) {}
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
  // Width in pixels of a text in the view's font (height 17, fixed pitch).
  virtual int TextWidth(const char *text);
};

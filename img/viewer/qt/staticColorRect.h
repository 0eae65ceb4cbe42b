#pragma once
#include <QLabel>
#include <cstdint>

// A colour swatch of the info bar: a static control that, once it has a
// colour, paints itself in that colour; without one it paints as a plain
// static.
class CStaticColorRect : public QLabel
{
  uint32_t _color = 0; // 0x00BBGGRR
  bool _hasBrush = false;

public:
  explicit CStaticColorRect(QWidget *parent = nullptr) : QLabel(parent) {}
  // Nothing happens when the colour is already shown; invalidate empties the
  // text and repaints.
  void SetColor(int r, int g, int b, bool invalidate = true);
  void ClearColor(bool invalidate = true);
  bool HasColor() const { return _hasBrush; }
  uint32_t Color() const { return _color; }

protected:
  void paintEvent(QPaintEvent *event) override;
};

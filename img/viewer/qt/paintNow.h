#pragma once

class QWidget;

// Paints a window and everything in it at once, before work that keeps the
// event loop from running for a while: a window just shown is on screen
// first, and a dialog or list just closed leaves nothing of itself over it.
void PaintNow(QWidget &window);

// Drawing shared by the two statistics lists: line geometry, stripes, separators. GUI thread.
#pragma once
#include <QRect>

class QPainter;

namespace controls {

// Line n (0..15) of a list of `height` pixels: height / 16 pixels high, from y = h x n + 2.
QRect statisticsLineRect(int n, int width, int height);
// Fills line n's rectangle with its stripe (light for lines 1, 3, ..., dark for 2, 4, ...).
void fillStripe(QPainter& p, int n, const QRect& line);
// A one-pixel separator at x across `line`.
void drawSeparator(QPainter& p, int x, const QRect& line);

}  // namespace controls

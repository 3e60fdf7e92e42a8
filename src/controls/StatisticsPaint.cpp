/*
 * Computes and paints line geometry from its arguments alone.
 */
#include "controls/StatisticsPaint.h"

#include "widgets/ColorRef.h"

#include <QPainter>

namespace controls {

QRect statisticsLineRect(int n, int width, int height) {
    const int h = height / 16;
    return QRect(0, h * n + 2, width, h);
}

void fillStripe(QPainter& p, int n, const QRect& line) {
    p.fillRect(line, fromColorRef(n % 2 == 0 ? kRowLight : kRowDark));
}

void drawSeparator(QPainter& p, int x, const QRect& line) {
    p.fillRect(QRect(x, line.top(), 1, line.height()), fromColorRef(kSeparator));
}

}  // namespace controls

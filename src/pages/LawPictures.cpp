/*
 * Paints the law editor's pictures on request, each call into a fresh pixmap with no cache behind
 * it. lawPicture turns an id into a title, formula lines and a sample density; curvePicture
 * samples that density, fills and strokes it over a baseline, then adds the axes and texts. The
 * curves are fixed sample shapes, not drawn from a law's own parameters.
 */
#include "pages/LawPictures.h"

#include "widgets/DesignFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QColor kCurve(0, 0, 128);
const QColor kAxis(64, 64, 64);
const QColor kFill(200, 220, 240);

// A density curve over [0, 1] on axes, with its title and formula lines.
QPixmap curvePicture(int width, const QString& title, const QStringList& formula,
                     const std::function<double(double)>& density, double top) {
    const int height = 190;
    QPixmap pm(width, height);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(controls::designFont(QStringLiteral("Arial"), 9, true));
    p.setPen(kCurve);
    p.drawText(QRect(0, 4, width, 16), Qt::AlignHCenter, title);
    // QRectF edges are exact: bottom is 28 + 100 = 128 and right is width - 20. The margins hold
    // the f(x) label on the left and the x label on the right.
    const QRectF plot(30, 28, width - 50, 100);
    QPainterPath curve;
    const int steps = 200;
    for (int i = 0; i <= steps; ++i) {
        const double x = static_cast<double>(i) / steps;
        // Clamping keeps a value above top inside the plot. Pixel rows grow downwards, so heights
        // are subtracted from the bottom: 0.7 lies at 128 - 70 = 58.
        const double y = std::clamp(density(x) / top, 0.0, 1.0);
        const QPointF at(plot.left() + x * plot.width(), plot.bottom() - y * plot.height());
        // The path starts and ends on the baseline, so the fill covers the area under the curve
        // instead of being cut by a slanted closing line.
        if (i == 0) curve.moveTo(plot.left(), plot.bottom());
        curve.lineTo(at);
    }
    curve.lineTo(plot.right(), plot.bottom());
    p.fillPath(curve, kFill);
    p.setPen(QPen(kCurve, 2));
    p.drawPath(curve);
    // The axes come after the curve, so its fill and thick outline do not cover them.
    p.setPen(QPen(kAxis, 1));
    p.drawLine(plot.bottomLeft() + QPointF(-6, 0), plot.bottomRight() + QPointF(8, 0));
    p.drawLine(plot.bottomLeft() + QPointF(0, 6), plot.topLeft() + QPointF(0, -8));
    p.setFont(controls::designFont(QStringLiteral("Arial"), 8));
    p.drawText(QPointF(plot.right() + 2, plot.bottom() + 14), QStringLiteral("x"));
    p.drawText(QPointF(plot.left() - 22, plot.top()), QStringLiteral("f(x)"));
    p.setPen(Qt::black);
    // Two formula lines take rows 146 to 174; the 190 pixel height has room for one more.
    int y = static_cast<int>(plot.bottom()) + 18;
    for (const QString& line : formula) {
        p.drawText(QRect(8, y, width - 16, 14), Qt::AlignLeft, line);
        y += 14;
    }
    return pm;
}

QPixmap dragPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(kAxis);
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 11, 13);
    p.setPen(kCurve);
    // Three lines, at y = 4, 7 and 10.
    for (int y = 4; y <= 11; y += 3) p.drawLine(4, y, 11, y);
    return pm;
}

}  // namespace

QPixmap lawPicture(int id) {
    switch (id) {
    case kUniformPicture:
        // The plot is 190 pixels wide, so a step of 1/200 is about one pixel and the jumps at 0.15
        // and 0.85 look vertical.
        return curvePicture(240, QStringLiteral("Uniform Law"),
                            {QStringLiteral("f(x) = 1 / (Beta - Alpha) for Alpha <= x <= Beta"),
                             QStringLiteral("f(x) = 0 elsewhere")},
                            [](double x) { return x >= 0.15 && x <= 0.85 ? 0.7 : 0.0; }, 1.0);
    case kExponentialPicture:
        return curvePicture(240, QStringLiteral("Exponential Law"),
                            {QStringLiteral("f(x) = Lambda * exp(-Lambda * x) for x >= 0"),
                             QStringLiteral("Mean = 1 / Lambda")},
                            [](double x) { return std::exp(-4.0 * x); }, 1.0);
    case kParetoPicture:
        return curvePicture(370, QStringLiteral("Pareto Law"),
                            {QStringLiteral("f(x) = Beta * a^Beta / x^(Beta + 1) for x >= a"),
                             QStringLiteral("P(X > x) = (a / x)^Beta")},
                            [](double x) { return x < 0.1 ? 0.0 : std::pow(0.1 / x, 2.5); }, 1.0);
    case kGaussPicture:
        // Here m = 0.5 and 2 s^2 = 0.02, so s = 0.1 and m +/- 3s runs from 0.2 to 0.8. Without the
        // leading factor the peak is 1, equal to top.
        return curvePicture(240, QStringLiteral("Gauss Law"),
                            {QStringLiteral("f(x) = exp(-(x - m)^2 / (2 s^2)) / (s * sqrt(2 pi))"),
                             QStringLiteral("99.73% of the values within m +/- 3s")},
                            [](double x) { return std::exp(-(x - 0.5) * (x - 0.5) / 0.02); }, 1.0);
    case kDragPicture:
        return dragPicture();
    default:
        return {};
    }
}

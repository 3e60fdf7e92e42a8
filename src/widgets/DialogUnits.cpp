/*
 * Measures a font once for its base units and scales template coordinates by them, with mulDiv
 * doing the rounding for both axes.
 */
#include "widgets/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>
#include <cstdint>
#include <cstdlib>

namespace controls {

int mulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    // Widened first, because the product of two ints can overflow an int.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Half the divisor turns truncation into rounding: 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7
    // gives -11.
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -q : q);
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const int width =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // A width of 340 pixels gives 340 / 26 = 13, then 14 / 2 = 7.
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = fm.height();
}

int DialogUnits::x(int units) const { return mulDiv(units, m_baseX, 4); }

int DialogUnits::y(int units) const { return mulDiv(units, m_baseY, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

void DialogUnits::place(QWidget& w, int left, int top, int width, int height) const {
    w.setGeometry(rect(left, top, width, height));
}

}  // namespace controls

/*
 * Draws sixteen stripes with either a destination in two parts or fixed separators on them, as
 * m_bDestinations decides. Destinations are computed by refreshLines and kept until the next call,
 * so changed rows show only after it. The separator flags are read at each paint and need no
 * refresh.
 */
#include "controls/MyListCtrl2.h"

#include "controls/StatisticsPaint.h"

#include <QFontMetrics>
#include <QPainter>

using namespace controls;

CMyListCtrl2::CMyListCtrl2(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, true); }

void CMyListCtrl2::SetupRows() {
    m_bRowsCreated = 1;
    update();
}

const DestinationLine& CMyListCtrl2::line(int n) const {
    static const DestinationLine kNone{};
    return n >= 0 && n < 16 ? m_lines[static_cast<std::size_t>(n)] : kNone;
}

void CMyListCtrl2::refreshLines() {
    const QFontMetrics fm(font());
    // Measures with the same font that paintEvent draws with, so widths computed here hold on
    // screen. It refers to the local fm and must not be kept beyond this call.
    const TextWidth width = [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    for (int n = 0; n < 16; ++n) {
        m_lines[static_cast<std::size_t>(n)] =
            (m_rows != nullptr && m_bDestinations != 0) ? computeDestinationLine(m_rows->destinationRow(n), width)
                                                        : DestinationLine{};
    }
    update();
}

// -1 means no line. The two positions are chosen separately: m_bLineAt208 alone gives 208 and -1,
// together with m_bLinesAt183And233 it gives 208 and 233, and no position flag gives 215 and -1.
std::array<int, 2> CMyListCtrl2::separatorPositions() const {
    if (m_bDestinations != 0 || m_bSeparators == 0) {
        return {-1, -1};
    }
    const int first = m_bLineAt208 != 0         ? 208
                      : m_bLinesAt183And233 != 0 ? 183
                      : m_bLinesAt49And273 != 0  ? 49
                                                 : 215;
    const int second = m_bLinesAt183And233 != 0 ? 233 : m_bLinesAt49And273 != 0 ? 273 : -1;
    return {first, second};
}

void CMyListCtrl2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(kWhite));
    p.setFont(font());
    const std::array<int, 2> fixed = separatorPositions();
    // The address gets the left 80 percent: at a width of 400 the separator is at 320 and the port
    // is centred in the remaining 80 pixels.
    const int x0 = width() * 80 / 100;
    for (int n = 0; n < 16; ++n) {
        const QRect r = statisticsLineRect(n, width(), height());
        fillStripe(p, n, r);
        if (m_bDestinations != 0) {
            const DestinationLine& l = m_lines[static_cast<std::size_t>(n)];
            p.setPen(fromColorRef(l.addressColor));
            p.drawText(QRect(5, r.top(), x0 - 5, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromUtf8(l.address));
            p.setPen(fromColorRef(l.portColor));
            p.drawText(QRect(x0, r.top(), width() - x0, r.height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromUtf8(l.port));
            drawSeparator(p, x0, r);
            continue;
        }
        for (const int x : fixed) {
            if (x >= 0) {
                drawSeparator(p, x, r);
            }
        }
    }
}

#include "controls/EmfPictures.h"

#include "widgets/DesignFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// Pictures are drawn on a 200 x 100 canvas and stretched, as a metafile is.
constexpr qreal kWidth = 200, kHeight = 100;

const QColor kScreen(0x3A, 0x6E, 0xA5), kFrame(0x40, 0x40, 0x40), kFlow(0x00, 0x80, 0x00);
const QColor kHighlight(0xFF, 0xB0, 0x00);

void computer(QPainter& p, qreal x, qreal y, const QString& caption, bool highlighted) {
    if (highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(kHighlight);
        p.drawRoundedRect(QRectF(x - 6, y - 6, 62, 74), 6, 6);
    }
    p.setPen(QPen(kFrame, 1.5));
    p.setBrush(QColor(0xE8, 0xE8, 0xE8));
    p.drawRoundedRect(QRectF(x, y, 50, 34), 3, 3);
    p.setBrush(kScreen);
    p.drawRect(QRectF(x + 4, y + 4, 42, 26));
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(QRectF(x + 20, y + 34, 10, 6));
    p.drawRoundedRect(QRectF(x + 8, y + 40, 34, 5), 2, 2);
    p.setPen(Qt::black);
    // The caption fits the highlight box: a long one is drawn smaller.
    const QRectF box(x - 3, y + 47, 56, 14);
    // The design font has a pixel size: shrinking its point size would change nothing.
    QFont font = controls::designFont(QStringLiteral("Arial"), 7, true);
    while (QFontMetricsF(font, p.device()).horizontalAdvance(caption) > box.width() && font.pixelSize() > 5)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, caption);
}

void arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(kFlow, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const qreal dir = to.x() >= from.x() ? 1 : -1;
    QPainterPath head;
    head.moveTo(to + QPointF(dir * 2, 0));
    head.lineTo(to + QPointF(-dir * 7, -5));
    head.lineTo(to + QPointF(-dir * 7, 5));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kFlow);
    p.drawPath(head);
}

void onePc(QPainter& p) {
    computer(p, 75, 18, QStringLiteral("PC (127.0.0.1)"), true);
    // Traffic leaves the sender and comes back to the receiver on the same machine.
    p.setPen(QPen(kFlow, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(60, 8, 80, 50), 30 * 16, 120 * 16);
    arrow(p, QPointF(132, 20), QPointF(136, 26));
    p.setPen(Qt::black);
    p.setFont(controls::designFont(QStringLiteral("Arial"), 6));
    p.drawText(QRectF(0, 82, kWidth, 14), Qt::AlignCenter, QStringLiteral("Sender and Receiver"));
}

void twoPcs(QPainter& p, bool senderHere, bool receiverHere, bool echo) {
    computer(p, 14, 18, QStringLiteral("PC #1 Sender"), senderHere);
    computer(p, 136, 18, QStringLiteral("PC #2 Receiver"), receiverHere);
    arrow(p, QPointF(70, 30), QPointF(128, 30));
    if (echo) arrow(p, QPointF(128, 44), QPointF(70, 44));
}

}  // namespace

bool hasEmfPicture(unsigned id) { return id == 261 || id == 264 || id == 265 || id == 266; }

void drawEmfPicture(unsigned id, QPainter& painter, const QRectF& area) {
    if (!hasEmfPicture(id) || area.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    painter.scale(area.width() / kWidth, area.height() / kHeight);
    switch (id) {
    case 264: twoPcs(painter, true, false, false); break;   // two PCs, this one sends
    case 265: twoPcs(painter, false, true, false); break;   // two PCs, this one receives
    case 266: onePc(painter); break;
    default: twoPcs(painter, false, false, true); break;
    }
    painter.restore();
}

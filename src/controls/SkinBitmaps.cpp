#include "controls/SkinBitmaps.h"

#include "widgets/ColorRef.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <map>

namespace controls {

namespace {
std::map<int, QPixmap>& registered() {
    static std::map<int, QPixmap> pictures;
    return pictures;
}

// The 14 x 14 face of a row's interface button: a soft vertical gradient in a rounded frame,
// with a network socket drawn in its middle (the button opens the row's interface choice).
QPixmap drawInterfaceFace(QColor top, QColor bottom, QColor border, QColor socket) {
    QPixmap pm(14, 14);
    pm.fill(fromColorRef(kWhite));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, bottom);
    p.setBrush(g);
    p.setPen(QPen(border, 1.0));
    p.drawRoundedRect(QRectF(0.5, 0.5, pm.width() - 1.0, pm.height() - 1.0), 2.0, 2.0);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The socket: an opening with a latch notch at its foot and four contacts at its top.
    p.setPen(Qt::NoPen);
    p.setBrush(socket);
    p.drawRect(3, 4, 8, 5);
    p.drawRect(5, 9, 4, 2);
    p.setBrush(top);
    for (int k = 0; k < 4; ++k) p.drawRect(4 + 2 * k, 5, 1, 2);
    return pm;
}
}  // namespace

QPixmap LoadSkinBitmap(int id) {
    if (id == 0) {
        return {};
    }
    if (const auto it = registered().find(id); it != registered().end()) {
        return it->second;
    }
    switch (id) {
    case kRowButtonBitmap:
        return drawInterfaceFace(QColor(0xF4, 0xF8, 0xFE), QColor(0xC9, 0xDB, 0xF2), QColor(0x6E, 0x8C, 0xB8),
                                 QColor(0x1F, 0x3A, 0x68));
    case kRowButtonDisabledBitmap:
        return drawInterfaceFace(QColor(0xF2, 0xF2, 0xF2), QColor(0xDC, 0xDC, 0xDC), QColor(0xA8, 0xA8, 0xA8),
                                 QColor(0xA0, 0xA0, 0xA0));
    default:
        return {};
    }
}

void RegisterSkinBitmap(int id, const QPixmap& picture) { registered()[id] = picture; }

QRegion RegionFromMask(const QImage& mask) {
    const QImage img = mask.convertToFormat(QImage::Format_RGB32);
    QRegion region;
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && (line[x] & 0xFFFFFF) == (white & 0xFFFFFF)) {
                ++x;
            }
            const int start = x;
            while (x < img.width() && (line[x] & 0xFFFFFF) != (white & 0xFFFFFF)) {
                ++x;
            }
            if (x > start) {
                region += QRect(start, y, x - start, 1);
            }
        }
    }
    return region;
}

}  // namespace controls

/*
 * Converts colours between COLORREF and QColor; red is the lowest byte, so 0x800000 becomes (0, 0,
 * 128), navy.
 */
#include "widgets/ColorRef.h"

namespace controls {

QColor fromColorRef(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

ColorRef toColorRef(const QColor& c) {
    const QColor rgbColor = c.toRgb();
    return rgb(rgbColor.red(), rgbColor.green(), rgbColor.blue());
}

}  // namespace controls

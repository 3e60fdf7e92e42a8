/*
 * Turns the fonts named in the layouts into installed ones. A single table serves both routes:
 * fontFamilyFor looks a name up directly for designFont, and registerFontSubstitutions gives the
 * same pairs to Qt for fonts created elsewhere by their designed name.
 */
#include "widgets/DesignFonts.h"

#include <QStringList>
#include <array>
#include <cmath>

namespace controls {

namespace {
struct FontMapping {
    const char* designed;
    const char* installed;
};
constexpr std::array<FontMapping, 9> kFontMappings = {{
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
}};
}  // namespace

QString fontFamilyFor(const QString& designedFamily) {
    for (const FontMapping& m : kFontMappings) {
        // The whole name must match, in any case: "arial" is mapped, "Arial Narrow" is not.
        if (designedFamily.compare(QLatin1String(m.designed), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(m.installed);
        }
    }
    return designedFamily;
}

// 8 points give 8 * 96 / 72 = 10.67, rounded to 11 pixels. The lower bound of 1 is there because
// Qt rejects a pixel size of 0 or less.
QFont designFont(const QString& designedFamily, int pointSize, bool bold, bool italic) {
    QFont font(fontFamilyFor(designedFamily));
    // Windows: lfHeight = -MulDiv(points, 96, 72), the em height in pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

QFont dialogFont() { return designFont(QStringLiteral("MS Sans Serif"), 8); }

void registerFontSubstitutions() {
    for (const FontMapping& m : kFontMappings) {
        QFont::insertSubstitution(QString::fromLatin1(m.designed), QString::fromLatin1(m.installed));
    }
}

}  // namespace controls

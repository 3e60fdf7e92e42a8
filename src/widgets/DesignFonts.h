// The fonts the layouts were designed with, mapped onto the metric-compatible Liberation families.
#pragma once
#include <QFont>
#include <QString>

namespace controls {

// The installed family that stands in for a designed one ("Arial" -> "Liberation Sans",
// "Courier New" -> "Liberation Mono", "Times New Roman" -> "Liberation Serif", ...); other names
// come back unchanged.
QString fontFamilyFor(const QString& designedFamily);

// A font as the design gives it: family and size in points at the 96 dots per inch the layouts
// assume (the pixel size is fixed, so the screen's own DPI changes nothing).
QFont designFont(const QString& designedFamily, int pointSize, bool bold = false, bool italic = false);

// The dialogs' font, MS Sans Serif 8.
QFont dialogFont();

// Registers the substitutions so a QFont naming a designed family finds its stand-in. GUI thread.
void registerFontSubstitutions();

}  // namespace controls

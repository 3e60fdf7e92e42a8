/*
 * Sets style, palette, font and window icon for the whole application in one pass, after
 * registering the font substitutions.
 */
#include "widgets/Look.h"

#include "widgets/DesignFonts.h"
#include "widgets/ProgramIcons.h"
#include "widgets/SystemColors.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace controls {

void applyLook(QApplication& app) {
    registerFontSubstitutions();
    // create() returns null for an unavailable style; the current one then stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(systemPalette());
    QApplication::setFont(dialogFont());
    app.setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setWindowIcon(programIcon());
}

}  // namespace controls

/*
 * Draws a radio button on its own background when modeButtonColors gives colours for its control
 * id and the current unitaryMode, and leaves it to the standard painting otherwise.
 */
#include "controls/MyButton.h"

#include "widgets/ControlId.h"
#include "controls/RowControlColors.h"
#include "core/Context.h"

#include <QStyleOptionButton>
#include <QStylePainter>

using namespace controls;

CMyButton::CMyButton(QWidget* parent) : QRadioButton(parent) {}

void CMyButton::paintEvent(QPaintEvent* e) {
    const auto colors = modeButtonColors(ctrlId(this), g_Context.unitaryMode);
    if (!colors) {
        QRadioButton::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    // Filled before the control is drawn, so that the indicator and caption land on top of it.
    p.fillRect(rect(), fromColorRef(colors->background));
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Disabled, the caption keeps the look's grey text (an ICMP row turns "Automatic Mode" off).
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        opt.palette.setColor(group, QPalette::WindowText, fromColorRef(colors->text));
        opt.palette.setColor(group, QPalette::ButtonText, fromColorRef(colors->text));
    }
    p.drawControl(QStyle::CE_RadioButton, opt);
}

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
    p.fillRect(rect(), fromColorRef(colors->background));
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.palette.setColor(QPalette::WindowText, fromColorRef(colors->text));
    opt.palette.setColor(QPalette::ButtonText, fromColorRef(colors->text));
    p.drawControl(QStyle::CE_RadioButton, opt);
}

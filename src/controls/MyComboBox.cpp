/*
 * Draws a combo box by hand when comboRowColors knows its control id, and leaves it to the
 * standard painting otherwise. The colours are looked up anew at each paint and each opening of
 * the list, so the closed box and its list agree without any stored state.
 */
#include "controls/MyComboBox.h"

#include "widgets/ControlId.h"
#include "controls/RowControlColors.h"
#include "widgets/SystemColors.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

using namespace controls;

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {}

void CMyComboBox::paintEvent(QPaintEvent* e) {
    const auto colors = comboRowColors(ctrlId(this));
    if (!colors) {
        QComboBox::paintEvent(e);
        return;
    }
    // The style shades a combo's button colour; the stripe is filled here so it stays exact.
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect r = rect();
    p.fillRect(r, fromColorRef(colors->background));
    p.setPen(fromColorRef(GetSysColor(kColorBtnShadow)));
    // A one-pixel pen draws one pixel past the rectangle's width and height, so both are cut by 1:
    // a 100 by 20 box is outlined with a 99 by 19 rectangle.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect arrowArea = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = arrowArea.adjusted(3, 3, -3, -3);
    arrow.palette.setColor(QPalette::ButtonText, fromColorRef(isEnabled() ? colors->text : GetSysColor(kColorGrayText)));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    const QRect textArea = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setPen(fromColorRef(isEnabled() ? colors->text : GetSysColor(kColorGrayText)));
    p.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, currentText());
}

void CMyComboBox::showPopup() {
    if (const auto colors = comboRowColors(ctrlId(this))) {
        QPalette pal = view()->palette();
        pal.setColor(QPalette::Base, fromColorRef(colors->background));
        pal.setColor(QPalette::Text, fromColorRef(colors->text));
        // Set before the list opens, so that it first appears in the row's colours.
        view()->setPalette(pal);
    }
    QComboBox::showPopup();
}

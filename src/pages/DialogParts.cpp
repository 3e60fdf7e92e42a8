/*
 * Builds dialog controls from template rectangles. The builders parent each control to the dialog,
 * so Qt destroys it with the dialog, set its control id where there is one and let DialogUnits
 * place it. The returned pointers are for further setup; ownership stays with the dialog.
 */
#include "pages/DialogParts.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "widgets/ControlId.h"

CSxGroupBox* addFrame(QWidget& dialog, const controls::DialogUnits& du, int id, const char* caption, int l, int t, int w, int h) {
    auto* g = new CSxGroupBox(&dialog);
    controls::setCtrlId(*g, id);
    g->PreSubclassWindow(QString::fromUtf8(caption), 0, 0);
    du.place(*g, l, t, w, h);
    // Sent to the bottom of the sibling stack, so it cannot cover controls created before it.
    g->lower();
    return g;
}

QLabel* addLabel(QWidget& dialog, const controls::DialogUnits& du, int id, const char* text, int l, int t, int w, int h) {
    auto* s = new QLabel(QString::fromUtf8(text), &dialog);
    if (id) controls::setCtrlId(*s, id);
    du.place(*s, l, t, w, h);
    return s;
}

QPushButton* addButton(QWidget& dialog, const controls::DialogUnits& du, int id, const char* text, int l, int t, int w, int h) {
    auto* b = new QPushButton(QString::fromUtf8(text), &dialog);
    controls::setCtrlId(*b, id);
    // Qt makes buttons inside a QDialog auto-default, and Enter could then press this one from
    // another field.
    b->setAutoDefault(false);
    du.place(*b, l, t, w, h);
    return b;
}

CMyEdit* addIntegerEdit(QWidget& dialog, const controls::DialogUnits& du, int id, int min, int max, int maxLength,
                        int l, int t, int w, int h) {
    auto* e = new CMyEdit(&dialog);
    controls::setCtrlId(*e, id);
    e->m_bFilterKeys = 1;
    e->m_bIntegerField = 1;
    e->m_bSignalInvalid = 1;
    // A float holds every whole number only up to 16,777,216; m_nMaxInt keeps the maximum exact
    // beyond that.
    e->m_fMin = static_cast<float>(min);
    e->m_fMax = static_cast<float>(max);
    e->m_nMaxInt = max;
    e->setMaxLength(maxLength);
    du.place(*e, l, t, w, h);
    return e;
}

void setTextColour(QWidget& w, controls::ColorRef colour) {
    QPalette p = w.palette();
    // The disabled group stays the look's: a disabled control reads grey, as the system draws it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, controls::fromColorRef(colour));
    w.setPalette(p);
}

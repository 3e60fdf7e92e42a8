#include "pages/DialogParts.h"

#include <QLabel>
#include <QPushButton>

#include "controls/SxGroupBox.h"
#include "widgets/ControlId.h"

CSxGroupBox* addFrame(QWidget& dialog, const controls::DialogUnits& du, int id, const char* caption, int l, int t, int w, int h) {
    auto* g = new CSxGroupBox(&dialog);
    controls::setCtrlId(*g, id);
    g->PreSubclassWindow(QString::fromUtf8(caption), 0, 0);
    du.place(*g, l, t, w, h);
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
    b->setAutoDefault(false);
    du.place(*b, l, t, w, h);
    return b;
}

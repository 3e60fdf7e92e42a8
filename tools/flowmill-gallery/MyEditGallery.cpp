// Gallery pictures of the range-checked edit field and the numeric input field.
#include "Gallery.h"

#include "widgets/ControlId.h"
#include "controls/Input.h"
#include "controls/MyEdit.h"

#include <QWidget>

namespace {
// The field lives on a stage of its own, so flags and ids set for one picture are gone in the
// next, and the returned reference ends with the next call.
CMyEdit& edit(gallery::Shooter& s, const QString& text) {
    QWidget& stage = s.stage(140, 34);
    auto* e = new CMyEdit(&stage);
    e->setGeometry(10, 6, 120, 22);
    e->setText(text);
    e->show();
    return *e;
}

void renderMyEdit(gallery::Shooter& s) {
    edit(s, QStringLiteral("65535"));
    s.shot(QStringLiteral("normal"));
    edit(s, QStringLiteral("65535")).setEnabled(false);
    s.shot(QStringLiteral("disabled"));
    // The flag is set by hand, so the picture shows the invalid look without the range check
    // having to run. No update() is needed here or for the flags below: shot() grabs the stage,
    // which paints the field again.
    edit(s, QStringLiteral("70000")).m_bInvalidShown = 1;
    s.shot(QStringLiteral("invalid"));
    CMyEdit& focused = edit(s, QStringLiteral("1234"));
    s.focus(focused);
    s.shot(QStringLiteral("focused"));
    CMyEdit& light = edit(s, QStringLiteral("5001"));
    // The control id is what selects the row colour: 1003 stands for a light row here and 1017 for
    // a dark one. Apart from the id, only the text differs between the two pictures.
    controls::setCtrlId(light, 1003);
    s.shot(QStringLiteral("row-light"));
    CMyEdit& dark = edit(s, QStringLiteral("5002"));
    controls::setCtrlId(dark, 1017);
    s.shot(QStringLiteral("row-dark"));
    // The receiver page disables its rows while receiving; they keep their row colours.
    CMyEdit& lightOff = edit(s, QStringLiteral("5001"));
    controls::setCtrlId(lightOff, 1003);
    lightOff.setEnabled(false);
    s.shot(QStringLiteral("row-light-disabled"));
    CMyEdit& darkOff = edit(s, QStringLiteral("5002"));
    controls::setCtrlId(darkOff, 1017);
    darkOff.setEnabled(false);
    s.shot(QStringLiteral("row-dark-disabled"));
    CMyEdit& navyRow = edit(s, QStringLiteral("192.168.1.20"));
    controls::setCtrlId(navyRow, 1004);
    navyRow.m_bNavyText = 1;
    s.shot(QStringLiteral("row-navy"));
    CMyEdit& display = edit(s, QStringLiteral("12.5 Mbit/s"));
    // No control id is given from here on, so the look of the status pictures comes from the flags
    // alone: grey background with navy, green or red text.
    display.m_bNavyText = 1;
    display.m_bGreyBackground = 1;
    s.shot(QStringLiteral("status-navy"));
    CMyEdit& green = edit(s, QStringLiteral("Running"));
    green.m_bGreyBackground = 1;
    green.m_bGreenText = 1;
    s.shot(QStringLiteral("status-green"));
    CMyEdit& red = edit(s, QStringLiteral("Error"));
    red.m_bGreyBackground = 1;
    red.m_bRedText = 1;
    s.shot(QStringLiteral("status-red"));
}

void renderInput(gallery::Shooter& s) {
    // Does for CInput what edit() does for CMyEdit, on a narrower stage; here too each call
    // deletes the field of the one before.
    auto input = [&s](const QString& text) -> CInput& {
        QWidget& stage = s.stage(100, 34);
        auto* e = new CInput(&stage);
        e->setGeometry(10, 6, 80, 22);
        e->setText(text);
        e->show();
        return *e;
    };
    input(QStringLiteral("1500"));
    s.shot(QStringLiteral("normal"));
    input(QStringLiteral("1500")).setEnabled(false);
    s.shot(QStringLiteral("disabled"));
    CInput& focused = input(QStringLiteral("2.5"));
    // Real mode goes on before the focus is given, so the field already has it when it handles the
    // focus event with 2.5 as its text.
    focused.setRealMode(true);
    s.focus(focused);
    s.shot(QStringLiteral("focused"));
}

// Neither name is in the page list of Gallery.cpp, so these pictures are saved without a caption
// check.
const bool kMyEdit = gallery::registerControl("myedit", renderMyEdit);
const bool kInput = gallery::registerControl("input", renderInput);
}  // namespace

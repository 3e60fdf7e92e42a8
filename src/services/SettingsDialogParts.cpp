/*
 * Builds the shared dialog controls and shows their messages. Each builder makes its widget as a
 * child of the dialog, so Qt deletes it with the dialog, and gives it its id and a rectangle in
 * dialog units. Check boxes and radio buttons go through one template, and their colours, like the
 * labels', through setTextColor. A refused field runs through refuseField, which uses showBox.
 */
#include "services/SettingsDialogParts.h"

#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "pages/DialogParts.h"
#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>

namespace settingsui {

namespace {

template <class Button>
Button* button(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
               controls::ColorRef color) {
    auto* b = new Button(text, &dialog);
    // Id 0 leaves the button without a control id.
    if (id != 0) controls::setCtrlId(*b, id);
    du.place(*b, r.x(), r.y(), r.width(), r.height());
    // Colour 0 means "not given": the button keeps the palette it has.
    if (color != 0) setTextColor(*b, color);
    return b;
}

}  // namespace

void setTextColor(QWidget& w, controls::ColorRef color) {
    // Disabled texts keep the system's grey.
    QPalette p = w.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Both roles are set because labels draw with WindowText and buttons may draw with
        // ButtonText.
        p.setColor(group, QPalette::WindowText, controls::fromColorRef(color));
        p.setColor(group, QPalette::ButtonText, controls::fromColorRef(color));
    }
    w.setPalette(p);
}

CSxGroupBox* frame(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& caption,
                   const QRect& r, controls::ColorRef text, controls::ColorRef line) {
    CSxGroupBox* g = addFrame(dialog, du, id, caption.toUtf8().constData(), r.x(), r.y(), r.width(), r.height());
    // The caption colour is applied even when it is 0; only the line colour treats 0 as "leave
    // alone".
    g->SetTextColors(text, 0, false);
    if (line != 0) g->SetLineColors(line, 0, false);
    return g;
}

QLabel* label(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
              controls::ColorRef color) {
    QLabel* l = addLabel(dialog, du, id, text.toUtf8().constData(), r.x(), r.y(), r.width(), r.height());
    l->setWordWrap(true);
    if (color != 0) setTextColor(*l, color);
    return l;
}

QCheckBox* checkBox(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
                    controls::ColorRef color) {
    return button<QCheckBox>(dialog, du, id, text, r, color);
}

QRadioButton* radio(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
                    controls::ColorRef color) {
    auto* b = button<QRadioButton>(dialog, du, id, text, r, color);
    // Qt otherwise treats all radio buttons of one parent as a single group, so checking one would
    // clear the choice in another pair.
    b->setAutoExclusive(false);  // the dialog groups its pairs itself
    return b;
}

CMyEdit* rangeEdit(QWidget& dialog, const controls::DialogUnits& du, int id, std::int64_t min, std::int64_t max,
                   int maxChars, const QRect& r) {
    auto* e = new CMyEdit(&dialog);
    controls::setCtrlId(*e, id);
    e->m_bFilterKeys = 1;
    e->m_bIntegerField = 1;
    e->m_bSignalInvalid = 1;
    e->m_fMin = static_cast<float>(min);
    e->m_fMax = static_cast<float>(max);
    // An upper bound beyond 32 bits, such as 4294967295, is passed as -1; 65535 is passed as it
    // is. m_fMax carries the bound in both cases.
    e->m_nMaxInt = max > INT32_MAX ? -1 : static_cast<std::int32_t>(max);
    e->setMaxLength(maxChars);
    du.place(*e, r.x(), r.y(), r.width(), r.height());
    return e;
}

std::string messageWithPath(int id, const std::string& path) {
    std::string text = MessageText(id);
    const std::size_t at = text.find("%s");
    // Only the first "%s" is replaced, and one inside the path stays as it is. A text without "%s"
    // comes back unchanged, without the path.
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

void showBox(const std::string& text, MessageIcon icon) { DeliverMessage(MessageRoute::Box, text, icon, true); }

void refuseField(QLineEdit& field, const std::string& text) {
    showBox(text, MessageIcon::Error);
    field.selectAll();
    field.setFocus(Qt::OtherFocusReason);
}

}  // namespace settingsui

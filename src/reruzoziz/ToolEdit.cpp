/*
 * Ties the validity of edit fields to the OK button they share. Enter, loss of focus and a change
 * of the enabled state lead to CheckRange, which compares the text with the bounds. Each field
 * enters the shared table at most once, with m_counted as its mark, and OK comes back when no
 * field of the same parent is left in it.
 */
#include "reruzoziz/ToolEdit.h"

#include "widgets/Beep.h"
#include "widgets/ControlId.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace reruzoziz {

InvalidFieldRegistry& toolInvalidFields() {
    static InvalidFieldRegistry table;
    return table;
}

CMyEdit::CMyEdit(QWidget* parent) : FilteredLineEdit(parent) {
    setAcceptDrops(false);
    // Editing only removes the red; the count and the OK button wait for the next CheckRange.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_shownInvalid) showInvalid(false);
    });
}

// The upper bound stays an int, since a float cannot hold every integer above 16777216. A
// `minimum` of -1 reads as unset and turns the range check off.
void CMyEdit::setIntegerField(int minimum, int maximum, int chars) {
    m_filterOn = 1;
    m_checkKeys = 1;
    m_digitsOnly = 1;
    m_minimum = static_cast<float>(minimum);
    m_integerMaximum = maximum;
    m_signalInvalid = true;
    SetLimitText(chars);
}

QWidget* CMyEdit::okButton() const {
    const QWidget* panel = parentWidget();
    const QWidget* above = panel != nullptr ? panel->parentWidget() : nullptr;
    return above != nullptr ? controls::findCtrl(above, controls::kIdOk) : nullptr;
}

bool CMyEdit::acceptsChar(QChar c, const QString&) const {
    if (!m_typing) return false;  // a paste, a drop or the selection's paste
    if (!m_filterOn || !m_checkKeys) return true;
    const char16_t u = c.unicode();
    if (m_digitsOnly && !(u >= '0' && u <= '9')) return false;
    if (m_hexPair && !((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    return true;
}

bool CMyEdit::swallowsKey(const QKeyEvent& e) const { return m_filterOn && e.key() == Qt::Key_Insert && e.modifiers() == Qt::NoModifier; }

void CMyEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        leaveWork();
        // An invalid value shown in red keeps the focus here.
        if (!m_shownInvalid && parentWidget() != nullptr) parentWidget()->setFocus();
        e->ignore();  // the dialog's default button still gets Enter
        return;
    }
    // acceptsChar refuses every character while this is false, so it must be set around the base
    // handler, which inserts the typed text.
    m_typing = true;
    FilteredLineEdit::keyPressEvent(e);
    m_typing = false;
}

void CMyEdit::focusOutEvent(QFocusEvent* e) {
    if (!windowGoingAway()) leaveWork();
    FilteredLineEdit::focusOutEvent(e);
}

void CMyEdit::leaveWork() {
    if (m_digitsOnly) CheckRange();
    // Only an empty field is filled; a single digit stays as typed.
    if (m_hexPair && text().isEmpty()) setText(QStringLiteral("00"));
}

void CMyEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    FilteredLineEdit::mousePressEvent(e);
}

// QLineEdit pastes the selection when the middle button is released, so swallowing the press alone
// would not stop it.
void CMyEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    FilteredLineEdit::mouseReleaseEvent(e);
}

void CMyEdit::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void CMyEdit::changeEvent(QEvent* e) {
    FilteredLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && m_digitsOnly) CheckRange();
}

void CMyEdit::EnableEdit(bool enable) {
    CheckRange();
    setEnabled(enable);
}

void CMyEdit::showInvalid(bool on) {
    m_shownInvalid = on;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, on ? QColor(255, 0, 0) : QColor(0, 0, 0));
    setPalette(pal);
    update();
}

// Empty text passes, as does any text while the minimum or both maxima are unset. With bounds 1
// and 999, "0" and "1000" fail and "999" passes; a number too long for 64 bits fails in the
// conversion.
void CMyEdit::CheckRange() {
    const QString t = text();
    bool valid = true;
    if (!t.isEmpty() && m_minimum != -1.0f && (m_maximum != -1.0f || m_integerMaximum != -1)) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        valid = ok && v >= static_cast<qlonglong>(m_minimum) && (m_maximum == -1.0f || v <= static_cast<qlonglong>(m_maximum)) &&
                (m_integerMaximum == -1 || v <= m_integerMaximum);
    }
    QWidget* ok = okButton();
    if (valid) {
        if (m_shownInvalid) showInvalid(false);
        // The field leaves the table before the count is read below, or its own entry would keep
        // OK disabled.
        if (m_counted) {
            RemoveInvalidField();
            m_counted = 0;
        }
        if (ok != nullptr && toolInvalidFields().count(parentWidget()) == 0) ok->setEnabled(true);
    } else {
        if (m_signalInvalid) {
            showInvalid(true);
            controls::simpleBeep();
        }
        if (ok != nullptr) ok->setEnabled(false);
        // Repeated checks of a bad value must add one entry only, because a later valid check
        // removes just one.
        if (!m_counted) {
            AddInvalidField();
            m_counted = 1;
        }
    }
    update();
}

void CMyEdit::AddInvalidField() {
    if (parentWidget() != nullptr) toolInvalidFields().add(parentWidget());
    if (QWidget* ok = okButton()) ok->setEnabled(false);
}

void CMyEdit::RemoveInvalidField() {
    if (parentWidget() == nullptr) return;
    // With two invalid fields, correcting the first leaves 1 and OK stays off; the second brings 0
    // and enables it.
    if (toolInvalidFields().remove(parentWidget()) == 0) {
        if (QWidget* ok = okButton()) ok->setEnabled(true);
    }
}

}  // namespace reruzoziz

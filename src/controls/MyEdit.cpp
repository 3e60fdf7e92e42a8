/*
 * Checks the text of a field and keeps its dialog's OK button in step. The filter overrides judge
 * single characters; Enter and loss of focus lead to CheckRange, which settles most results
 * through markValid or markInvalid. These two move a count in InvalidFieldTable that the fields of
 * one dialog share, and m_bCountedInvalid records whether this field is part of it. Mouse events
 * can be passed to a row sink instead of the field, and the colours are worked out from the flags
 * at each paint.
 */
#include "controls/MyEdit.h"

#include "widgets/Beep.h"
#include "widgets/ControlId.h"
#include "widgets/InvalidFieldRegistry.h"
#include "controls/RowMouseSink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <limits>

// Targets of forwardMouse. While one is null, a field that forwards to it still consumes its mouse
// events.
RowMouseSink* g_pSenderRowMouseSink = nullptr;
RowMouseSink* g_pReceiverRowMouseSink = nullptr;

namespace {
// The exact comparison works because a float holds -1 exactly; a real bound of -1 cannot be told
// from an unset one.
bool isSet(float bound) { return bound != -1.0f; }

int skipBlanks(const QString& t) {
    int i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) {
        ++i;
    }
    return i;
}
}  // namespace

std::int64_t leadingInteger(const QString& text) {
    int i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tested before multiplying, so the step below cannot overflow. With value
        // 922337203685477580, a digit 7 gives the limit 922337203685477580 and passes, while a
        // digit 8 gives 922337203685477579 and saturates.
        if (value > (kMax - digit) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 + digit;
    }
    if (saturated) {
        return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    }
    return negative ? -value : value;
}

double leadingDouble(const QString& text) {
    const int start = skipBlanks(text);
    int i = start;
    auto digits = [&] {
        const int from = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
        }
        return i - from;
    };
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    int mantissa = digits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return 0.0;
    }
    // An exponent counts only if digits follow it: "1.5e+" leaves end behind the 5 and yields 1.5,
    // "1.5e+2" moves it on and yields 150.
    int end = i;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            ++i;
        }
        if (digits() > 0) {
            end = i;
        }
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok ? v : 0.0;
}

CMyEdit::CMyEdit(QWidget* parent) : FilteredLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Typing clears only the colour; the count waits for the next check.
        if (m_bInvalidShown) {
            m_bInvalidShown = 0;
            update();
        }
    });
}

// The first kind set decides, in the order integer, decimal, hexadecimal. No kind lets a minus
// sign through, and a decimal field takes one point only. The test against 128 is needed because
// isDigit also accepts digits of other scripts.
bool CMyEdit::acceptsChar(QChar c, const QString& text) const {
    if (!m_bFilterKeys) {
        return true;
    }
    if (m_bIntegerField) {
        return c.isDigit() && c.unicode() < 128;
    }
    if (m_bDecimalField) {
        return (c.isDigit() && c.unicode() < 128) || (c == u'.' && !text.contains(u'.'));
    }
    if (m_bHexField) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    return true;
}

// True just where acceptsChar can refuse something; with the filter on but no kind set, the
// clipboard keys stay usable.
bool CMyEdit::blocksClipboardKeys() const {
    return m_bFilterKeys && (m_bIntegerField || m_bDecimalField || m_bHexField);
}

bool CMyEdit::swallowsKey(const QKeyEvent& e) const {
    return m_bFilterKeys && e.key() == Qt::Key_Insert;
}

QWidget* CMyEdit::okButton() const { return controls::findCtrl(controls::parentDialog(this), controls::kIdOk); }

void CMyEdit::EnableEdit(bool enable) {
    // Runs before setEnabled, so the check sees the old state: a disabled field with a bad value
    // is judged because of force, and is marked invalid as it becomes enabled.
    CheckRange(enable);
    setEnabled(enable);
}

// Needs a minimum and at least one maximum; without them the text is not judged. With 1 and 100 as
// bounds, "150" is out of range, while an empty text becomes "1" and passes. Decimal fields are
// judged whatever the enabled state and `force`; both matter for the others.
void CMyEdit::CheckRange(bool force) {
    QWidget* ok = okButton();
    const bool bounded = isSet(m_fMin) && (isSet(m_fMax) || m_nMaxInt != -1);
    if (bounded && text().isEmpty()) {
        // Judged on the text it now holds, so a field filled with its minimum is valid.
        setText(QString::number(static_cast<std::int64_t>(m_fMin)));
    }
    const QString current = text();
    if (bounded) {
        if (m_bDecimalField) {
            const double value = leadingDouble(current);
            const bool out = value < m_fMin || (isSet(m_fMax) && value > m_fMax);
            out ? markInvalid(ok) : markValid();
        } else {
            const std::int64_t value = leadingInteger(current);
            const auto asDouble = static_cast<double>(value);
            // m_nMaxInt is compared as a whole number, because a float bound is exact for every
            // whole number only up to 16,777,216.
            const bool out = asDouble < m_fMin || (isSet(m_fMax) && asDouble > m_fMax) ||
                             (m_nMaxInt != -1 && value > m_nMaxInt);
            const bool enabled = !testAttribute(Qt::WA_Disabled);
            if (!out) {
                markValid();
            } else if (!enabled && !force) {
                // A disabled field is judged when it is enabled again.
            } else if (enabled && force && m_bCountedInvalid) {
                RemoveInvalidField();
                m_bCountedInvalid = 0;
                m_bInvalidShown = 0;
            } else {
                markInvalid(ok);
            }
        }
    }
    update();
    // The count covers the whole dialog, so a valid field does not enable OK while another one is
    // still counted.
    if (ok != nullptr && InvalidFieldTable.count(controls::parentDialog(this)) == 0) {
        ok->setEnabled(true);
    }
}

// Colour and beep come with each failed check when m_bSignalInvalid is set, but the count rises
// only on the first, so checking the same bad text twice still needs just one markValid to undo
// it.
void CMyEdit::markInvalid(QWidget* ok) {
    if (m_bSignalInvalid) {
        m_bInvalidShown = 1;
        controls::simpleBeep();
    }
    if (ok != nullptr) {
        ok->setEnabled(false);
    }
    if (!m_bCountedInvalid) {
        AddInvalidField();
        m_bCountedInvalid = 1;
    }
}

void CMyEdit::markValid() {
    m_bInvalidShown = 0;
    if (m_bCountedInvalid) {
        RemoveInvalidField();
        m_bCountedInvalid = 0;
    }
}

// Leaves m_bCountedInvalid alone; the caller sets it, and must do so to keep the count and the
// flag paired.
void CMyEdit::AddInvalidField() {
    QWidget* dialog = controls::parentDialog(this);
    if (dialog == nullptr) {
        return;
    }
    InvalidFieldTable.add(dialog);
    if (QWidget* ok = controls::findCtrl(dialog, controls::kIdOk)) {
        ok->setEnabled(false);
    }
}

void CMyEdit::RemoveInvalidField() {
    QWidget* dialog = controls::parentDialog(this);
    // Without this test a call with no counted field would reach remove on an empty count.
    if (dialog == nullptr || InvalidFieldTable.count(dialog) == 0) {
        return;
    }
    if (InvalidFieldTable.remove(dialog) == 0) {
        if (QWidget* ok = controls::findCtrl(dialog, controls::kIdOk)) {
            ok->setEnabled(true);
        }
    }
}

void CMyEdit::PadHexField() {
    if (text().isEmpty()) {
        setText(QStringLiteral("00"));
    }
    update();
}

// An empty field with both float bounds gets "0", not its minimum, before the check; with a
// minimum of 1 that "0" is then out of range. Only integer fields are checked here, so a decimal
// field keeps its state.
void CMyEdit::OnKillFocus(QWidget* newFocus) {
    if (newFocus == this) {
        return;
    }
    if (text().isEmpty() && !m_bNavyText && isSet(m_fMin) && isSet(m_fMax)) {
        setText(QStringLiteral("0"));
    }
    if (m_bIntegerField) {
        CheckRange(false);
    }
    if (m_bHexField) {
        PadHexField();
    }
}

void CMyEdit::keyPressEvent(QKeyEvent* e) {
    // Auto-repeat is left out, so that holding Enter does not repeat the check and its beep.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        if (m_bIntegerField) {
            CheckRange(false);
        }
        if (m_bHexField) {
            PadHexField();
        }
        // Focus leaves the field only if it is not shown as invalid. Moving it triggers
        // focusOutEvent, so the loss-of-focus work runs as well.
        if (!m_bInvalidShown) {
            if (QWidget* dialog = controls::parentDialog(this)) {
                dialog->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    FilteredLineEdit::keyPressEvent(e);
}

void CMyEdit::focusOutEvent(QFocusEvent* e) {
    // A popup (a menu) opening over the field is no loss of focus for the check.
    if (e->reason() != Qt::PopupFocusReason && !windowGoingAway()) {
        OnKillFocus(QApplication::focusWidget());
    }
    FilteredLineEdit::focusOutEvent(e);
}

// Returns true when the event is used up, which also holds when no sink is there to receive it.
// The sender flag wins if both are set. The point goes through global coordinates because the sink
// expects it relative to its page.
bool CMyEdit::forwardMouse(QMouseEvent& e, bool press) {
    RowMouseSink* sink = m_bForwardToSender     ? g_pSenderRowMouseSink
                         : m_bForwardToReceiver ? g_pReceiverRowMouseSink
                                                : nullptr;
    if (!m_bForwardToSender && !m_bForwardToReceiver) {
        return false;
    }
    if (sink != nullptr && sink->sinkPage() != nullptr) {
        const QPoint pagePoint = sink->sinkPage()->mapFromGlobal(e.globalPosition().toPoint());
        if (press) {
            sink->OnLButtonDown(e.buttons(), e.modifiers(), pagePoint);
        } else {
            sink->OnMouseMove(e.buttons(), e.modifiers(), pagePoint);
        }
    }
    e.accept();
    return true;
}

void CMyEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && !m_bContextMenuOn) {
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        if (m_bArrowCursor) {
            setCursor(Qt::ArrowCursor);
        }
        // Comes before forwarding, so an ignored left click does not reach the sink either; mouse
        // moves are still forwarded.
        if (m_bIgnoreClicks) {
            e->accept();
            return;
        }
        if (forwardMouse(*e, true)) {
            return;
        }
    }
    FilteredLineEdit::mousePressEvent(e);
}

void CMyEdit::mouseMoveEvent(QMouseEvent* e) {
    if (m_bArrowCursor) {
        setCursor(Qt::ArrowCursor);
    }
    if (forwardMouse(*e, false)) {
        return;
    }
    FilteredLineEdit::mouseMoveEvent(e);
}

void CMyEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_bArrowCursor) {
        setCursor(Qt::ArrowCursor);
    }
    FilteredLineEdit::mouseReleaseEvent(e);
}

void CMyEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (!m_bContextMenuOn) {
        e->accept();
        return;
    }
    FilteredLineEdit::contextMenuEvent(e);
}

EditColors CMyEdit::currentColors() const {
    EditColorInputs in;
    in.ctrlId = controls::ctrlId(this);
    in.invalidShown = m_bInvalidShown != 0;
    in.navyText = m_bNavyText != 0;
    in.redText = m_bRedText != 0;
    in.greenText = m_bGreenText != 0;
    in.blackText = m_bBlackText != 0;
    in.greyBackground = m_bGreyBackground != 0;
    in.enabled = isEnabled();
    return computeEditColors(in);
}

// Called from paintEvent, and setPalette itself asks for a repaint, so an unchanged palette must
// return early or the field would repaint without end. The disabled text colour is not set here
// and stays as the palette has it.
void CMyEdit::applyColors() {
    const EditColors colors = currentColors();
    const QColor text = controls::fromColorRef(colors.text);
    const QColor background = controls::fromColorRef(colors.background);
    QPalette p = palette();
    if (p.color(QPalette::Active, QPalette::Text) == text && p.color(QPalette::Inactive, QPalette::Text) == text &&
        p.color(QPalette::Active, QPalette::Base) == background &&
        p.color(QPalette::Disabled, QPalette::Base) == background) {
        return;
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Base, background);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, background);
    setPalette(p);
}

void CMyEdit::paintEvent(QPaintEvent* e) {
    // The flags are plain members the owners write, so the colours are taken at each paint.
    applyColors();
    FilteredLineEdit::paintEvent(e);
}

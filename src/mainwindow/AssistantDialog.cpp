/*
 * Supplies the window set-up and control factories from which the assistant's dialogs are
 * assembled. Each factory creates a child of the dialog, gives it a control id and converts its
 * template rectangle to pixels through m_du. The ids carry behaviour: button() wires its clicks by
 * id, and enableControl() finds its target by id. DoModal() then reduces the end of the modal loop
 * to two results.
 */
#include "mainwindow/AssistantDialog.h"

#include "controls/SxGroupBox.h"
#include "controls/XHTMLStatic.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/SystemColors.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

// Red is the low byte: 0x80 red, 0x40 green, 0x40 blue.
constexpr controls::ColorRef kFrameText = 0x404080;  // brown-red
constexpr controls::ColorRef kLabelText = controls::kNavy;

}  // namespace

AssistantDialog::AssistantDialog(int dialogId, const char* caption, int widthDu, int heightDu, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_du(controls::dialogFont()) {
    setObjectName(QString::number(dialogId));
    setWindowTitle(QString::fromLatin1(caption));
    setFont(controls::dialogFont());
    setFixedSize(m_du.x(widthDu), m_du.y(heightDu));
}

int AssistantDialog::DoModal() {
    OnInitDialog();
    // Anything exec() returns other than kAssistantIdOk counts as a cancel, so callers have just
    // two results to handle.
    return exec() == kAssistantIdOk ? kAssistantIdOk : kAssistantIdCancel;
}

void AssistantDialog::place(QWidget& w, const Rect& r) const { m_du.place(w, r.x, r.y, r.w, r.h); }

CXHTMLStatic* AssistantDialog::html(int id, const char* text, const Rect& r) {
    auto* label = new CXHTMLStatic(this);
    controls::setCtrlId(*label, id);
    label->setTransparent(true);
    label->SetTextColor(kLabelText);
    place(*label, r);
    label->SetWindowText(QString::fromLatin1(text));
    return label;
}

CSxGroupBox* AssistantDialog::frame(int id, const char* text, const Rect& r) {
    auto* box = new CSxGroupBox(this);
    controls::setCtrlId(*box, id);
    place(*box, r);
    box->PreSubclassWindow(QString::fromLatin1(text), 0, 0);
    box->SetTextColors(kFrameText, 0, false);
    // The long captions of these frames fill their width in the substituted font: a smaller
    // inset keeps their ends clear of the frame's corners.
    box->m_nCaptionInset = 4;
    // The frame is a sibling of the controls it surrounds, so it goes to the bottom of the stack;
    // otherwise it would cover those created before it.
    box->lower();
    return box;
}

QRadioButton* AssistantDialog::radio(int id, const Rect& r) {
    auto* button = new QRadioButton(this);
    controls::setCtrlId(*button, id);
    QPalette pal = button->palette();
    pal.setColor(QPalette::WindowText, controls::fromColorRef(kLabelText));
    button->setPalette(pal);
    place(*button, r);
    return button;
}

QPushButton* AssistantDialog::button(int id, const char* text, const Rect& r) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    controls::setCtrlId(*b, id);
    place(*b, r);
    // In a QDialog an auto-default button becomes the default when it gets the focus; switching
    // that off keeps Enter on the forward button.
    b->setAutoDefault(false);
    if (id == kAssistantIdOk) {
        b->setDefault(true);
        // The call goes through the virtual OnOK, so a derived dialog's override decides whether
        // the click closes the window.
        connect(b, &QPushButton::clicked, this, [this] { OnOK(); });
    } else if (id == kAssistantIdCancel) {
        connect(b, &QPushButton::clicked, this, [this] { OnCancel(); });
    } else if (id == 3) {
        connect(b, &QPushButton::clicked, this, [this] {
            m_bBack = 1;
            done(kAssistantIdOk);
        });
    }
    return b;
}

void AssistantDialog::enableControl(int id, bool enable) {
    QWidget* w = controls::findCtrl(this, id);
    if (w == nullptr) return;
    w->setEnabled(enable);
    if (auto* label = qobject_cast<CXHTMLStatic*>(w)) {
        label->SetTextColor(enable ? kLabelText : controls::GetSysColor(controls::kColorGrayText));
        label->SetWindowText(label->windowText());
    }
}

bool isAssistantPort(const QString& text) {
    // Five characters at most keep toInt far from overflow: the largest value that gets there is
    // 99999, which the range test refuses. Leading zeros pass, so "00080" counts as 80.
    if (text.isEmpty() || text.size() > 5) return false;
    // toInt alone would also take a sign or surrounding spaces, as in "+80"; the digit test
    // refuses them first.
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    const int value = text.toInt();
    return value >= 1 && value <= 65535;
}

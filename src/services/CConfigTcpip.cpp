/*
 * Lets the user set a TCP receive window and the SACK option, kept as working values in theApp.
 * The constructor builds the controls and ends with OnInitDialog, which resets those values, reads
 * them and shows them. While the user edits, the window box switches the size field and its range
 * check together, and updateOk decides whether OK is available. OnOK checks the input again and,
 * after a change, stores the pair, calls WriteStackParameters and shows a message. A window size
 * of 0 stands for no size set.
 */
#include "services/CConfigTcpip.h"

#include "common/Trace.h"
#include "controls/MyEdit.h"
#include "core/FlowmillApp.h"
#include "pages/DialogParts.h"
#include "platform/Caps.h"
#include "services/SettingsDialogParts.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/InvalidFieldRegistry.h"

#include <QCheckBox>
#include <QPushButton>

using namespace settingsui;

CConfigTcpip::CConfigTcpip(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("141"));
    setModal(true);
    setWindowTitle(QStringLiteral("Flowmill V2 - Microsoft Stack Parameters"));
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(260), du.y(150));
    frame(*this, du, 1643, QStringLiteral("TCP Receive Window"), QRect(4, 4, 252, 44), kNavy, kNavy);
    m_windowBox = checkBox(*this, du, kWindowBox, QString(), QRect(10, 16, 240, 10), kBrown);
    m_window = rangeEdit(*this, du, kWindowSize, kMinWindow, kMaxWindow, 10, QRect(22, 30, 60, 12));
    frame(*this, du, 1645, QStringLiteral("Selective Acknowledgements"), QRect(4, 52, 252, 28), kNavy, kNavy);
    m_sack = checkBox(*this, du, kSack, QStringLiteral("Enable TCP Selective Acknowledgements (SACK)"),
                      QRect(10, 64, 240, 10), kBrown);
    frame(*this, du, 2000, QStringLiteral("WARNING"), QRect(4, 84, 252, 42), kRed, kWarning);
    label(*this, du, 2007, QStringLiteral("These values apply to every program of this computer."),
          QRect(10, 96, 240, 8), kRed);
    label(*this, du, 1930, QStringLiteral("They take effect after the computer has been restarted."),
          QRect(10, 108, 240, 8), kRed);
    m_ok = addButton(*this, du, controls::kIdOk, "OK", 150, 132, 50, 14);
    m_ok->setDefault(true);
    auto* cancel = addButton(*this, du, controls::kIdCancel, "Cancel", 206, 132, 50, 14);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is not emitted by setChecked, so OnInitDialog has to set the range check and the
    // field's enabled state itself.
    connect(m_windowBox, &QCheckBox::clicked, this, [this] { OnWindowBox(); });
    // setText and clear emit textChanged only when the text really changes, so code that sets the
    // field also calls updateOk itself.
    connect(m_window, &QLineEdit::textChanged, this, [this] { updateOk(); });
    OnInitDialog();
}

// Runs inside the constructor, so the call to ReadStackParameters reaches this class's own version
// even where a derived class overrides it. A size still 0 after the read shows as an unchecked box
// and an empty, disabled field.
void CConfigTcpip::OnInitDialog() {
    theApp.m_TcpWindowSize = 0;
    theApp.m_bSackOpts = 0;  // the newest class shows SACK off
    ReadStackParameters();
    m_windowBox->setText(QString::fromUtf8(MessageText(220)));
    const bool sized = theApp.m_TcpWindowSize != 0;
    m_windowBox->setChecked(sized);
    setRangeCheck(sized);
    m_window->setText(sized ? QString::number(theApp.m_TcpWindowSize) : QString());
    m_window->setEnabled(sized);
    m_sack->setChecked(theApp.m_bSackOpts != 0);
    updateOk();
    controls::findCtrl<QPushButton>(this, controls::kIdCancel)->setFocus(Qt::OtherFocusReason);
}

void CConfigTcpip::ReadStackParameters() {
    // Only a platform that lets the program edit its stack has values to read; this one has none.
}

void CConfigTcpip::WriteStackParameters() {
    if (!platform::Caps().tcpStackEditing) {
        WriteTrace(TraceLevel::General, "Stack parameters not written: the system keeps its own (window %d, SACK %d)",
                   theApp.m_TcpWindowSize, theApp.m_bSackOpts);
    }
}

// Turning the check off also takes the field out of the count of invalid fields. If it stayed
// counted, updateOk would keep OK disabled although no size is wanted any more.
void CConfigTcpip::setRangeCheck(bool on) {
    if (!on && m_window->m_bCountedInvalid != 0) {
        m_window->RemoveInvalidField();
        m_window->m_bCountedInvalid = 0;
        m_window->m_bInvalidShown = 0;
    }
    // Unbounded, an empty field stays empty on focus loss.
    m_window->m_fMin = on ? static_cast<float>(kMinWindow) : -1.0f;
    m_window->m_bSignalInvalid = on ? 1 : 0;
}

void CConfigTcpip::OnWindowBox() {
    const bool on = m_windowBox->isChecked();
    // The check changes before the text does: clear emits textChanged, and the updateOk it runs
    // must no longer find the field counted as invalid.
    setRangeCheck(on);
    if (on) {
        m_window->setEnabled(true);
        m_window->setText(theApp.m_TcpWindowSize != 0 ? QString::number(theApp.m_TcpWindowSize) : QString());
        m_window->setFocus(Qt::OtherFocusReason);
    } else {
        m_window->clear();
        m_window->setEnabled(false);
    }
    m_window->update();
    updateOk();
}

void CConfigTcpip::updateOk() {
    const QString text = m_window->text();
    const std::int64_t v = leadingInteger(text);
    // The size matters only while the box is checked: 1024 and 1073741823 pass, 1023 and an empty
    // field do not.
    const bool valid = !m_windowBox->isChecked() || (!text.isEmpty() && v >= kMinWindow && v <= kMaxWindow);
    m_ok->setEnabled(valid && InvalidFieldTable.count(this) == 0);
}

void CConfigTcpip::OnOK() {
    const QString text = m_window->text();
    const std::int64_t v = leadingInteger(text);
    const bool rangeOk = text.isEmpty() || (v >= kMinWindow && v <= kMaxWindow);
    if (!rangeOk || (m_windowBox->isChecked() && text.isEmpty())) {
        showBox(MessageText(120), MessageIcon::Error);
        m_window->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty field becomes 0. The range test above keeps v at or below 1073741823, so the cast
    // to 32 bits loses nothing.
    const auto size = static_cast<std::int32_t>(text.isEmpty() ? 0 : v);
    const std::uint8_t sack = m_sack->isChecked() ? 1 : 0;
    if (size != theApp.m_TcpWindowSize || sack != theApp.m_bSackOpts) {
        theApp.m_TcpWindowSize = size;
        theApp.m_bSackOpts = sack;
        WriteStackParameters();
        showBox(MessageText(204), MessageIcon::Information);
    }
    accept();
}

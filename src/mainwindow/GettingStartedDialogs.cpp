/*
 * Builds dialogs of the assistant and the services for message boxes and address lookup. Each
 * dialog here lays out its controls in the constructor, turns its members into control states in
 * OnInitDialog and, on OK, writes the controls back and closes. The caller reads the members after
 * DoModal, so they carry the result. As the same object may be shown again when the user goes
 * back, the members also carry earlier choices into the next showing.
 */
#include "mainwindow/GettingStartedDialogs.h"

#include "controls/SxGroupBox.h"
#include "controls/XHTMLStatic.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr const char* kStepCaption1 = "Flowmill V2 - Getting Started (IPv4) - Step 1/3";
constexpr const char* kStepCaption2 = "Flowmill V2 - Getting Started (IPv4) - Step 2/3";

QMessageBox::StandardButton box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons) {
    QMessageBox b(icon, QString::fromLatin1(kAssistantCaption), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(b.exec());
}

}  // namespace

AssistantServices programAssistantServices() {
    AssistantServices s;
    s.resolveDestination = [](const std::string& address) {
        // Sender #1 is read at each lookup, not when the set is made, so its present port,
        // protocol and IP mode apply.
        const ConnectionConfig& first = g_Context.sender[0];
        return ResolveHostAddress(address.c_str(), first.port,
                                  first.protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp), nullptr,
                                  nullptr, first.ipVersionMode);
    };
    s.warn = [](QWidget* parent, const QString& text) {
        box(parent, QMessageBox::Warning, text, QMessageBox::Ok);
    };
    s.inform = [](QWidget* parent, const QString& text) {
        box(parent, QMessageBox::Information, text, QMessageBox::Ok);
    };
    s.askYesNo = [](QWidget* parent, const QString& text) {
        // Whatever closes the box, only Yes gives true.
        return box(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    return s;
}

// ---- 252 ----

StartingModeSelection::StartingModeSelection(bool fromMenu, bool startingModeSet, QWidget* parent)
    : AssistantDialog(252, kAssistantCaption, 250, 86, parent), m_fromMenu(fromMenu), m_startingModeSet(startingModeSet) {
    // Rectangles are x, y, width and height in the unit of the dialog size: 7 + 236 leaves a
    // margin of 7 within the width of 250.
    frame(2015, "Getting Started will assist you for your first use with Flowmill V2", {7, 7, 236, 54});
    html(1898, "Would you like to use this help?", {70, 22, 130, 9});
    button(kAssistantIdOk, "Yes", {60, 39, 50, 14});
    button(kAssistantIdCancel, "No", {140, 39, 50, 14});
    m_chkDontShow = new QCheckBox(QStringLiteral("Don't show this window next time."), this);
    controls::setCtrlId(*m_chkDontShow, 2016);
    place(*m_chkDontShow, {7, 69, 200, 10});
}

void StartingModeSelection::OnInitDialog() {
    // A greyed box keeps its tick, so from the menu a starting mode already set is still reported
    // by OnOK and OnCancel.
    m_chkDontShow->setChecked(m_startingModeSet);
    m_chkDontShow->setEnabled(!m_fromMenu);
}

void StartingModeSelection::OnOK() {
    // Set here but not cleared, so a result belongs to one dialog object; the assistant makes a
    // new one for each run.
    if (m_chkDontShow->isChecked()) m_bDontShow = 1;
    done(kAssistantIdOk);
}

void StartingModeSelection::OnCancel() {
    if (m_chkDontShow->isChecked()) m_bDontShow = 1;
    done(kAssistantIdCancel);
}

// ---- 255 ----

CMonoOrMulti::CMonoOrMulti(QWidget* parent) : AssistantDialog(255, kStepCaption1, 330, 166, parent) {
    frame(1898, "How to generate the traffic?", {7, 7, 316, 58});
    m_radOnePc = radio(2023, {15, 21, 10, 10});
    html(2049, "I use only one PC (<b>Sender</b> and <b>Receiver</b>)", {28, 22, 290, 10});
    m_radTwoPcs = radio(2024, {15, 37, 10, 10});
    html(2050,
         "I use two PCs.  One generates the traffic (<b>Sender</b>) and the other one receives the traffic "
         "(<b>Receiver</b>)",
         {28, 38, 290, 20});
    frame(1899, "*Note: If you choose this configuration, proceed as follows. ", {7, 70, 316, 68});
    html(1900, "a) Install Flowmill V2 software on the two PCs", {15, 84, 300, 10});
    html(1901, "b) With Getting Started, set up your first PC as traffic <b>Sender</b>", {15, 98, 300, 10});
    html(1986, "c) With Getting Started, set up your second PC as traffic <b>Receiver</b>", {15, 112, 300, 10});
    button(kAssistantIdOk, "Next Step >", {207, 146, 55, 14});
    button(kAssistantIdCancel, "Quit", {268, 146, 55, 14});
    // One connection is enough: the two buttons exclude each other, so each switch toggles this
    // one too.
    connect(m_radOnePc, &QRadioButton::toggled, this, &CMonoOrMulti::greyNote);
}

void CMonoOrMulti::OnInitDialog() {
    (m_bOnePc ? m_radOnePc : m_radTwoPcs)->setChecked(true);
    // Needed because toggled comes only on a change: when two PCs is the first choice, m_radOnePc
    // stays unchecked and sends nothing.
    greyNote();
}

void CMonoOrMulti::greyNote() {
    const bool two = m_radTwoPcs->isChecked();
    for (const int id : {1899, 1900, 1901, 1986}) enableControl(id, two);
}

void CMonoOrMulti::OnOK() {
    // Stored on Next, so Quit leaves the earlier choice in place.
    m_bOnePc = m_radOnePc->isChecked() ? 1 : 0;
    done(kAssistantIdOk);
}

// ---- 253 ----

RoleSelection::RoleSelection(QWidget* parent) : AssistantDialog(253, kStepCaption2, 300, 98, parent) {
    frame(1898, "What do you want to do with Flowmill V2 on this PC?", {7, 7, 286, 58});
    m_radSender = radio(1872, {15, 23, 10, 10});
    html(1899, "Generate traffic (<b>Sender</b>)?", {28, 24, 200, 10});
    m_radReceiver = radio(1873, {15, 41, 10, 10});
    html(1900, "Receive traffic (<b>Receiver</b>)?", {28, 42, 200, 10});
    button(3, "< Back", {116, 76, 55, 14});
    button(kAssistantIdOk, "Next Step >", {177, 76, 55, 14});
    button(kAssistantIdCancel, "Quit", {238, 76, 55, 14});
}

void RoleSelection::OnInitDialog() {
    (m_Role ? m_radSender : m_radReceiver)->setChecked(true);
    // The same object is shown again after a step back; without this reset the old Back would be
    // reported with the new answer.
    m_bBack = 0;
}

void RoleSelection::OnOK() {
    m_Role = m_radSender->isChecked() ? 1 : 0;
    done(kAssistantIdOk);
}

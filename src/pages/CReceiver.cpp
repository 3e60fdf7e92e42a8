/*
 * Keeps three things in step for the receiver rows: the widgets, the connection records and
 * g_ReceiverPageState, which writePageState fills from the widgets. A user's edit goes from the
 * widget through a row handler into the record. Bulk commands and row copies work the other way:
 * they change the records first, then call UpdateFromConfig to redraw the rows from them. Two
 * flags steer such a reload: m_bSkipRowChecks leaves out the row checks and is cleared by the
 * reload itself, so it must be set anew before each one, and m_bStartButtonsLive is held at 0
 * until the rows are complete.
 */
#include "pages/CReceiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/PacketSizeDialog.h"
#include "controls/MyListCtrl.h"
#include "core/FlowmillApp.h"
#include "core/IPv6PacketSize.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "engine/interfaces/InterfaceLists.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStatisticsRows.h"
#include "pages/ConnectionPages.h"
#include "pages/PageHooks.h"
#include "pages/PageTexts.h"
#include "pages/PortCommands.h"
#include "pages/RowCopy.h"
#include "platform/Caps.h"
#include "widgets/ControlId.h"

std::atomic<std::uint8_t> g_bReceiverRowCopyEnabled{1};

namespace {

// Exact, case-sensitive match; UpdateFromConfig lists interfaces only for rows whose stored name
// differs from this word.
bool isUndefined(const char* interfaceName) { return std::strcmp(interfaceName, "Undefined") == 0; }

}  // namespace

// buildControls must run before connectRows, which dereferences the row widgets. The statistics
// list gets only a raw pointer to m_Rows; the page keeps the ownership.
CReceiver::CReceiver(QWidget* parent) : AddressPage(parent, true), m_History(std::make_unique<AddressHistory>()) {
    setObjectName(QStringLiteral("130"));
    buildControls();
    connectRows();
    m_Rows = std::make_unique<RuntimeStatisticsRows>();
    m_StatsList->setRows(m_Rows.get());
    std::vector<QLabel*> headings;
    for (QLabel* l : findChildren<QLabel*>())
        if (const int id = controls::ctrlId(l); id >= 1954 && id <= 1958) headings.push_back(l);
    // findChildren follows the widget tree, not the ids, so the headings are put in order from
    // 1954 to 1958 before they are registered.
    std::sort(headings.begin(), headings.end(),
              [](QLabel* a, QLabel* b) { return controls::ctrlId(a) < controls::ctrlId(b); });
    CMyListCtrl::registerHeadingLabels(false, headings);

    // OnInitDialog.
    controls::installPacketSizePrompt();  // the rows' IPv6 packet-size questions
    m_bSkipRowChecks = 0;
    m_bReceiving = 0;
    m_DragSourceLabel = -1;
    m_bExporting = 0;
    g_ReceiverPageState.m_bExists = true;
    g_ReceiverPageState.m_bReceiving = false;
    g_pReceiverRowMouseSink = this;
    // Publishes the state of the freshly built rows, so g_ReceiverPageState matches the widgets
    // even before the first UpdateFromConfig.
    for (int n = 0; n < kConnectionCount; ++n) writePageState(n);
    UpdateExportButtons();
    UpdateStartStopButtons();
    m_StatsList->SetupColumns();
    m_ExportProgress->SetRange(0, 100);
    m_ExportProgress->SetPos(0);
    m_ExportTimer = new QTimer(this);
    connect(m_ExportTimer, &QTimer::timeout, this, &CReceiver::OnExportTimer);
    // Fires every 50 ms, about 20 times a second, for as long as the page lives, whether or not an
    // export is running.
    m_ExportTimer->start(50);
}

CReceiver::~CReceiver() {
    // The base destructor hides the page, and a focused field's focus loss would call back into
    // the page that is gone.
    for (QObject* child : children()) child->disconnect(this);
    g_ReceiverPageState.m_bExists = false;
    // The two global pointers are cleared only while they still point at this page, so a page that
    // registered itself later keeps its registration.
    if (g_pReceiverRowMouseSink == this) g_pReceiverRowMouseSink = nullptr;
    if (g_pReceiver == this) g_pReceiver = nullptr;
}

// The combo boxes use activated, which Qt emits for a user's choice but not for setCurrentIndex,
// so a reload does not run these handlers. textChanged does fire for text set by the program,
// which is why showRecordPort blocks signals. Each lambda captures n by value, since it outlives
// the loop.
void CReceiver::connectRows() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        connect(m_cboProtocol[i], &QComboBox::activated, this, [this, n] {
            OnProtocolChanged(n);
            CheckConnection(n, false);
        });
        connect(m_cboMode[i], &QComboBox::activated, this, [this, n] {
            OnWorkingModeChanged(n);
            UpdateStartStopButtons();
            // Asked only for an IPv6 row whose address is usable. It runs after
            // OnWorkingModeChanged, so the record already holds the new mode.
            if (record(n).isIPv6 == 1 && rowState(n).m_bAddressUnusable == 0) CheckIPv6PacketSize(record(n), true, n);
        });
        connect(m_edtPort[i], &QLineEdit::textChanged, this, [this, n] { OnPortChanged(n); });
        connect(m_edtPort[i], &QLineEdit::editingFinished, this, [this, n] { OnPortChanged(n); });
        connect(m_edtAddress[i], &QLineEdit::textChanged, this, [this, n] { writePageState(n); });
        connect(m_btnInterface[i], &QPushButton::clicked, this, [this, n] { EditConnectionInterface(n); });
        connect(m_btnRow[i], &QPushButton::clicked, this, [this, n] { OnRowButton(n); });
    }
    connect(m_btnStartReceiving, &QPushButton::clicked, this, &CReceiver::OnStartReceiving);
    connect(m_btnStopReceiving, &QPushButton::clicked, this, &CReceiver::OnStopReceiving);
    connect(m_btnResetDisplay, &QPushButton::clicked, this, &CReceiver::OnResetDisplay);
    connect(m_btnChooseColumns, &QPushButton::clicked, this, [this] { m_StatsList->ChooseColumns(); });
    connect(m_btnExportParameters, &QPushButton::clicked, this, &CReceiver::OnExportParameters);
    connect(m_btnExportStart, &QPushButton::clicked, this, &CReceiver::OnExportStart);
    connect(m_btnExportStop, &QPushButton::clicked, this, &CReceiver::OnExportStop);
}

// Copies what the row's widgets show, not what the record holds. A protocol box with no selection
// (-1) is published as Sctp, because UpdateFromConfig shows an Sctp record as an empty box; a mode
// of -1 is published unchanged.
void CReceiver::writePageState(int n) {
    const auto i = static_cast<std::size_t>(n);
    g_ReceiverPageState.m_AddressHasText[i] = !m_edtAddress[i]->text().isEmpty();
    const int protocol = m_cboProtocol[i]->currentIndex();
    g_ReceiverPageState.m_ProtocolSelection[i] = protocol < 0 ? static_cast<std::int32_t>(ReceiverProtocolSelection::Sctp)
                                                              : protocol;
    g_ReceiverPageState.m_ModeSelection[i] = m_cboMode[i]->currentIndex();
}

// Redraws all the rows from their records. Unless m_bSkipRowChecks is set, it also lists the
// interfaces again and checks each row, so callers that changed only ports or protocols set the
// flag first.
void CReceiver::UpdateFromConfig() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        ConnectionConfig& c = record(n);
        // Set before the text is written, because writing the address is itself the change that
        // the flag is meant for.
        rowState(n).m_bSkipNextAutoComplete = 1;
        // strnlen stops at the array's end, so an address that fills the whole array without a
        // terminating zero is still read within bounds.
        m_edtAddress[i]->SetProgramText(QString::fromLatin1(c.address, static_cast<int>(strnlen(c.address, sizeof c.address))));
        showRecordPort(n);
        {
            const QSignalBlocker block(m_cboMode[i]);
            // A mode outside 0 to 5 selects nothing. OnWorkingModeChanged then stores the box's
            // index, so a record holding 9, for example, ends up with -1.
            m_cboMode[i]->setCurrentIndex(c.receiverMode >= 0 && c.receiverMode < 6 ? c.receiverMode : -1);
        }
        OnWorkingModeChanged(n);
        {
            const QSignalBlocker block(m_cboProtocol[i]);
            if (c.protocol == static_cast<std::int32_t>(TrafficProtocol::Sctp)) {
                m_cboProtocol[i]->setCurrentIndex(-1);  // index 2: the two-item list shows nothing
                m_btnInterface[i]->setEnabled(false);
            } else {
                m_cboProtocol[i]->setCurrentIndex(c.protocol == 0 || c.protocol == 1 ? c.protocol : -1);
                // While receiving, the button keeps the state it has; a reload must not make the
                // interface editable in the middle of a run.
                if (!m_bReceiving) m_btnInterface[i]->setEnabled(true);
            }
        }
        writePageState(n);
        if (!m_bSkipRowChecks) {
            if (!isUndefined(c.interfaceName)) {
                if (platform::Caps().ipv6InterfaceLists) EnumInterfaces(&c, &rowState(n), 0, nullptr);
                else EnumInterfacesIPv4(&c, &rowState(n), 0, nullptr);
            }
            // Marked before the call, so CheckConnection finds the row pending even though force
            // is false.
            rowState(n).m_bCheckPending = 1;
            CheckConnection(n, false);
        }
    }
    ExportSettings& e = g_Context.receiverExport;
    if (LoadSharedByte(e.enabled)) {
        // A running export is stopped before the state goes back to enabled, so a reload never
        // leaves one running.
        if (m_bExporting) OnExportStop();
        UpdateExportButtons();
        SetExportState(1);
    } else {
        e.defined = 0;
        SetExportState(0);
    }
    // The skip holds for one reload only: the next one checks the rows again unless its caller
    // sets the flag.
    m_bSkipRowChecks = 0;
    UpdateStartStopButtons();
    m_StatsList->SetupColumns();
}

void CReceiver::OnPortChanged(int n) {
    // The field's focus-loss work: nothing while the user is typing in it.
    portChanged(n, QApplication::focusWidget());
}

void CReceiver::portChanged(int n, QWidget* newFocus) {
    const auto i = static_cast<std::size_t>(n);
    const QString text = m_edtPort[i]->text();
    const std::int64_t value = leadingInteger(text);
    ConnectionConfig& c = record(n);
    // Ending listener threads copy the row under this lock; the field's own work runs outside it.
    {
        std::lock_guard lock(g_RxSlotLock);
        c.portInvalid = !text.isEmpty() && value >= 1 && value <= 65535 ? 0 : 1;
    }
    m_edtPort[i]->OnKillFocus(newFocus);
    {
        std::lock_guard lock(g_RxSlotLock);
        // The parsed value has 64 bits and the record's port 32, so it is clamped rather than cut:
        // 5000000000 is stored as 2147483647 instead of wrapping round to a number that might look
        // like a valid port.
        c.port = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    UpdateStartStopButtons();
}

void CReceiver::showRecordPort(int n) {
    CMyEdit* field = m_edtPort[static_cast<std::size_t>(n)];
    {
        // One change below, whether or not the text differs from the field's.
        const QSignalBlocker block(field);
        field->setText(QString::number(record(n).port));
    }
    // The program's text is judged at once, even in the field that has the focus.
    portChanged(n, nullptr);
}

// Reloads every row, not just row n, so unless m_bSkipRowChecks is set all the rows are checked
// again.
void CReceiver::OnProtocolChanged(int n) {
    const int index = m_cboProtocol[static_cast<std::size_t>(n)]->currentIndex();
    {
        std::lock_guard lock(g_RxSlotLock);  // as for the port: ending listener threads may copy the row
        record(n).protocol = index == 2 ? static_cast<std::int32_t>(TrafficProtocol::Sctp) : index;
    }
    writePageState(n);
    UpdateFromConfig();
}

// Runs both for the user's choice and for each row of a reload, and takes the mode from the combo
// box. The box must therefore show the wanted mode before the call, or the record is overwritten
// with the old selection.
void CReceiver::OnWorkingModeChanged(int n) {
    const auto i = static_cast<std::size_t>(n);
    const int mode = m_cboMode[i]->currentIndex();
    {
        // The TCP listener and call threads read the row under this lock.
        std::lock_guard lock(g_RxSlotLock);
        record(n).receiverMode = mode;
    }
    const auto m = static_cast<ReceiverWorkingMode>(mode);
    const bool file = m == ReceiverWorkingMode::AbsorberFile || m == ReceiverWorkingMode::EchoerFile;
    const bool generator = m == ReceiverWorkingMode::Generator;
    m_btnRow[i]->setText(generator ? QStringLiteral("Param.") : QStringLiteral("Browse"));
    m_btnRow[i]->setEnabled((file || generator) && !m_bReceiving);
    writePageState(n);
    UpdateRowButtonTip(n);
}

void CReceiver::UpdateRowButtonTip(int n) {
    const ConnectionConfig& c = record(n);
    const ReceiverRuntimeRecord& r = g_ReceiverRecords[static_cast<std::size_t>(n)];
    m_btnRow[static_cast<std::size_t>(n)]->setToolTip(QString::fromStdString(rowButtonTip(n, c, r)));
}

void CReceiver::OnRowButton(int n) {
    ConnectionConfig& c = record(n);
    if (c.receiverMode == static_cast<std::int32_t>(ReceiverWorkingMode::Generator)) {
        pagehooks::runGeneratorDialog(this, true, n);
        return;
    }
    // Rows count from 0 but are shown from 1 with two digits: row 0 appears as #01 and row 9 as
    // #10.
    const QString title = QStringLiteral("Flowmill V2 - Receive File Name for connection #%1").arg(n + 1, 2, 10, QLatin1Char('0'));
    if (const auto path = pagehooks::chooseFile(this, title, QString::fromLocal8Bit(c.fileName))) {
        const std::string name = path->toLocal8Bit().toStdString();
        // The length is counted in bytes after the conversion to the local encoding, as that is
        // what gets stored, and one byte is kept for the terminating zero. A refused name leaves
        // the record unchanged.
        if (!RefuseLongName(name.size(), sizeof c.fileName - 1)) {
            copyText(c.fileName, name);
            UpdateStartStopButtons();
        }
    }
    OnWorkingModeChanged(n);
}

void CReceiver::EditConnectionInterface(int n) {
    ConnectionConfig& c = record(n);
    // Remembered before the dialog opens, because the dialog edits this same record. The row is
    // checked at once only if the IP version changed; otherwise m_bCheckPending stays set for a
    // later check.
    const std::int32_t versionBefore = c.ipVersionMode;
    if (pagehooks::runInterfaceDialog(this, true, n)) {
        rowState(n).m_bCheckPending = 1;
        c.isReceiverRecord = 1;
        if (c.ipVersionMode != versionBefore) CheckConnection(n, false);
    }
    rowState(n).setToolTipText(receiverInterfaceTip(n, c));
    m_btnInterface[static_cast<std::size_t>(n)]->setToolTip(
        QString::fromStdString(interfaceButtonToolTip(n, rowState(n).parts().m_ToolTipText, true)));
}

void CReceiver::interfaceTip(int n) {
    const std::string text = rowState(n).parts().m_ToolTipText;
    m_btnInterface[static_cast<std::size_t>(n)]->setToolTip(
        QString::fromStdString(interfaceButtonToolTip(n, text, m_bReceiving == 0)));
}

void CReceiver::CopyAddressToAll() {
    theApp.m_bAutoCompleteActive = 0;
    const ConnectionConfig& first = record(0);
    const std::string tip = rowState(0).parts().m_ToolTipText;
    for (int n = 1; n < kConnectionCount; ++n) {
        std::memcpy(record(n).address, first.address, sizeof first.address);
        rowState(n).setToolTipText(tip);
        // Only the address bytes have been copied so far, so the row's own isIPv6 may still
        // describe its former address; row 0's flag is the one that fits.
        if (first.isIPv6 == 1) CheckIPv6PacketSize(record(n), false, n);
    }
    // Cleared after the last row, so nothing the packet-size checks left in these flags carries
    // over to the next command.
    g_bPacketSizeYesAll = 0;
    g_bPacketSizeNoAll = 0;
    // The reload calls UpdateStartStopButtons through portChanged for each row. The flag goes back
    // to 1 just before the final call, which sees all the rows complete.
    m_bStartButtonsLive = 0;
    m_bSkipRowChecks = 0;  // every row is checked again
    UpdateFromConfig();
    m_bStartButtonsLive = 1;
    UpdateStartStopButtons();
    // Taken from the configuration, not from a value saved at the start, so the user's setting
    // decides.
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
}

// applyPortCommand changes the records and reports which rows it touched; only those fields are
// rewritten and judged before the reload. Addresses and interfaces stay as they were, so the row
// checks are skipped.
void CReceiver::portCommand(int command) {
    m_bStartButtonsLive = 0;
    const auto set = applyPortCommand(static_cast<PortCommand>(command), g_Context.receiver);
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!set[static_cast<std::size_t>(n)]) continue;
        CMyEdit* field = m_edtPort[static_cast<std::size_t>(n)];
        field->setText(QString::number(record(n).port));
        field->OnKillFocus(nullptr);
    }
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
    m_bStartButtonsLive = 1;
    UpdateStartStopButtons();
}

void CReceiver::IncreaseAllPorts() { portCommand(static_cast<int>(PortCommand::IncreaseAll)); }
void CReceiver::DecreaseAllPorts() { portCommand(static_cast<int>(PortCommand::DecreaseAll)); }
void CReceiver::IncreaseUdpPorts() { portCommand(static_cast<int>(PortCommand::IncreaseUdp)); }
void CReceiver::DecreaseUdpPorts() { portCommand(static_cast<int>(PortCommand::DecreaseUdp)); }
void CReceiver::IncreaseTcpPorts() { portCommand(static_cast<int>(PortCommand::IncreaseTcp)); }
void CReceiver::DecreaseTcpPorts() { portCommand(static_cast<int>(PortCommand::DecreaseTcp)); }

void CReceiver::SelectUdpForAll() {
    m_bStartButtonsLive = 0;
    selectProtocolForAll(TrafficProtocol::Udp, g_Context.receiver);
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
    m_bStartButtonsLive = 1;
    UpdateStartStopButtons();
}

void CReceiver::SelectTcpForAll() {
    m_bStartButtonsLive = 0;
    selectProtocolForAll(TrafficProtocol::Tcp, g_Context.receiver);
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
    m_bStartButtonsLive = 1;
    UpdateStartStopButtons();
}

// Reloads twice on purpose: the first shows the copied record, CheckConnection then examines the
// target row, and the second shows whatever the check changed. The skip flag is set again in
// between because the first reload cleared it.
void CReceiver::copyRow(int from, int to) {
    copyReceiverRecord(record(from), record(to));
    copyRowState(rowState(from), rowState(to));
    theApp.m_bAutoCompleteActive = 0;
    m_bSkipRowChecks = 1;
    m_bStartButtonsLive = 0;
    UpdateFromConfig();
    CheckConnection(to, false);
    interfaceTip(to);
    m_bSkipRowChecks = 1;
    m_bStartButtonsLive = 0;
    UpdateFromConfig();
    m_bStartButtonsLive = 1;
    UpdateStartStopButtons();
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
}

// Accepting the event keeps Qt from passing it on to the parent widget, so neither key has an
// effect outside the page.
void CReceiver::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        cancelCopySelection();  // Esc drops the copy source; the page itself never closes
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();  // Enter does nothing on the page
        return;
    }
    AddressPage::keyPressEvent(e);
}

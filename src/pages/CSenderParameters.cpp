/*
 * Keeps the sender rows on screen and the connection records behind them in step, in both
 * directions. The user's edits arrive through the signals wired in connectRows and go into the
 * record first, after which applyRow and applyModeControls redraw what the row lock, protocol,
 * generator type and mode allow. UpdateFromConfig works the other way: it fills the fields from
 * the records, then puts each port through the same judgement as an edit. State that other threads
 * may change is held in atomics, and onGui brings the redraw to the GUI thread, where it reads
 * whatever is newest by then.
 */
#include "pages/CSenderParameters.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cstring>

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/CxSkinButton.h"
#include "widgets/ControlId.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/PacketSizeDialog.h"
#include "core/Messages.h"
#include "core/FlowmillApp.h"
#include "core/SenderPageState.h"
#include "engine/StartabilityChecks.h"
#include "engine/interfaces/InterfaceLists.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/PageHooks.h"
#include "pages/PageTexts.h"
#include "pages/SenderRowView.h"
#include "platform/Caps.h"

CSenderParameters::CSenderParameters(QWidget* parent)
    : AddressPage(parent, false), m_History(std::make_unique<AddressHistory>()) {
    setObjectName(QStringLiteral("132"));
    // The header's braces leave these flags false, so they are raised before the applyRow loop
    // below reads them.
    for (std::atomic<bool>& e : m_RowEnabled) e = true;
    buildControls();
    // The connections use the widget pointers that buildControls fills in, so this order is fixed.
    connectRows();
    // OnInitDialog.
    controls::installPacketSizePrompt();  // the rows' IPv6 packet-size questions
    m_bCopyToolsEnabled = 1;
    m_bSkipRowChecks = 0;
    m_DragSourceLabel = -1;
    g_SenderPageState.m_bExists = true;
    g_pSenderRowMouseSink = this;
    applyHeaderTips();
    for (int n = 0; n < kConnectionCount; ++n) applyRow(n);
    applyModeControls();
}

CSenderParameters::~CSenderParameters() {
    // The base destructor hides the page, and a focused field's focus loss would call back into
    // the page that is gone.
    for (QObject* child : children()) child->disconnect(this);
    g_SenderPageState.m_bExists = false;
    // Cleared only while it still points here, so a page built later keeps its own registration.
    if (g_pSenderRowMouseSink == this) g_pSenderRowMouseSink = nullptr;
}

void CSenderParameters::connectRows() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Each lambda takes n by value and so keeps its own row after the loop moves on. Passing
        // this as the context object ends the connection together with the page.
        connect(m_btnBrowse[i], &QPushButton::clicked, this, [this, n] { BrowseReceivedDataFile(n); });
        connect(m_btnParameters[i], &QPushButton::clicked, this, [this, n] { EditGeneratorParameters(n); });
        connect(m_btnInterface[i], &QPushButton::clicked, this, [this, n] { EditConnectionInterface(n); });
        connect(m_edtPort[i], &QLineEdit::textChanged, this, [this, n] { OnPortChanged(n); });
        // The activated signal comes from the user's choice only, whereas textChanged also fires
        // when the program calls setText. That is why UpdateFromConfig blocks the port and file
        // fields.
        connect(m_cboProtocol[i], &QComboBox::activated, this, [this, n] { OnProtocolChanged(n); });
        connect(m_cboOnOff[i], &QComboBox::activated, this, [this, n] { OnOnOffChanged(n); });
        connect(m_edtFileName[i], &QLineEdit::editingFinished, this, [this, n] { OnFileNameKillFocus(n); });
        connect(m_edtFileName[i], &QLineEdit::textChanged, this, [this, n] { OnFileNameChanged(n); });
    }
    connect(m_btnAutoParameters, &QPushButton::clicked, this, [this] { pagehooks::runAutomaticDialog(this); });
    connect(m_radUnitary, &QAbstractButton::clicked, this, &CSenderParameters::OnUnitaryMode);
    connect(m_radAutomatic, &QAbstractButton::clicked, this, &CSenderParameters::OnAutomaticMode);
}

void CSenderParameters::onGui(std::function<void()> job) {
    if (qApp != nullptr && QThread::currentThread() == qApp->thread()) {
        job();
        return;
    }
    // A queued job belongs to this object, so Qt drops it if the page is destroyed before the
    // event loop reaches it.
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

// Hands the row's lock, protocol, generator type and the mode to computeSenderRow and copies the
// answer to the controls. Nothing is written back to the record, so it can be repeated after any
// change.
void CSenderParameters::applyRow(int n) {
    const auto i = static_cast<std::size_t>(n);
    const ConnectionConfig& c = record(n);
    const SenderRowView v = computeSenderRow(
        {m_RowEnabled[i].load(), c.protocol, c.generator.type, g_Context.unitaryMode != 0});
    m_edtAddress[i]->setEnabled(v.address);
    m_cboProtocol[i]->setEnabled(v.protocol);
    // Plain enabling: a range check here would fill an empty field and write the record.
    m_edtPort[i]->setEnabled(v.port);
    m_edtFileName[i]->setEnabled(v.fileName);
    m_btnBrowse[i]->setEnabled(v.browse);
    m_btnInterface[i]->setEnabled(v.interfaceButton);
    m_cboOnOff[i]->setEnabled(v.onOff);
    m_btnParameters[i]->setEnabled(v.parameters);
    m_edtGenerator[i]->setEnabled(v.generator);
    m_edtGenerator[i]->setText(QString::fromStdString(v.generatorText));
}

void CSenderParameters::applyModeControls() {
    // Gathered over every row, running or not, because the mode controls are common to the page
    // and one ICMP row is enough to set it.
    bool anyIcmp = false;
    for (int n = 0; n < kConnectionCount; ++n)
        anyIcmp = anyIcmp || record(n).protocol == static_cast<std::int32_t>(TrafficProtocol::Icmp);
    const SenderModeView v = computeSenderMode({m_bAutoParametersOn.load(), m_bModeRadios.load(), anyIcmp});
    m_btnAutoParameters->setEnabled(v.autoParameters);
    m_radUnitary->setEnabled(v.unitaryRadio);
    m_radAutomatic->setEnabled(v.automaticRadio);
    // setChecked does not emit clicked, so drawing the marks does not re-enter OnUnitaryMode or
    // OnAutomaticMode.
    m_radUnitary->setChecked(g_Context.unitaryMode != 0);
    m_radAutomatic->setChecked(g_Context.unitaryMode == 0);
}

void CSenderParameters::applyHeaderTips() {
    // An empty string removes a Qt tooltip, so the header hints vanish while this flag is false.
    const bool on = m_bHeaderTipsOn.load();
    m_headers[kHeaderAddress]->setToolTip(on ? QString::fromLatin1(MessageText(221)) : QString());
    m_headers[kHeaderPort]->setToolTip(on ? QString::fromLatin1(MessageText(222)) : QString());
    m_headers[kHeaderProtocol]->setToolTip(on ? QString::fromLatin1(MessageText(223)) : QString());
}

void CSenderParameters::EnableConnectionRow(int row, bool enable) {
    if (row < 0 || row >= kConnectionCount || theApp.m_bStopRequested.load() != 0) return;
    // Stored before the queued flag is tested, so a call that finds a redraw already waiting can
    // leave its new state to that redraw.
    m_RowEnabled[static_cast<std::size_t>(row)] = enable;
    // Locking any row turns the header hints off. Unlocking one turns them on only when no sender
    // is active and no automatic run is going on, so freeing row 3 while row 5 still sends leaves
    // them off.
    m_bHeaderTipsOn = enable && !IsAnySenderCnxActive() && LoadSharedByte(g_Context.automaticRunning) == 0;
    // A burst of calls for a row becomes one redraw: a queued redraw reads the newest state.
    if (m_RowRedrawQueued[static_cast<std::size_t>(row)].exchange(true)) return;
    onGui([this, row] {
        // Lowered before the drawing starts, so a call that arrives during applyRow queues another
        // redraw. Lowered afterwards, that call's state could stay undrawn.
        m_RowRedrawQueued[static_cast<std::size_t>(row)] = false;
        applyRow(row);
        applyModeControls();
        applyHeaderTips();
    });
}

void CSenderParameters::EnableIdleRows(bool unitary) {
    // An automatic run keeps the [P] button's state as it is; otherwise the button follows the
    // mode and is off in Unitary mode.
    if (std::atomic_ref(g_Context.automaticRunning).load() == 0) m_bAutoParametersOn = !unitary;
    onGui([this, unitary] {
        for (int n = 0; n < kConnectionCount; ++n)
            if (g_SenderRecords[static_cast<std::size_t>(n)].running == 0) applyRow(n);
        applyModeControls();
        showIdleLayoutOnStatistics(unitary);
    });
}

void CSenderParameters::enableModeRadios(bool enable) {
    m_bModeRadios = enable;
    onGui([this] { applyModeControls(); });
}

void CSenderParameters::enableAutoParameters(bool enable) {
    m_bAutoParametersOn = enable;
    onGui([this] { applyModeControls(); });
}

// Qt stacks override cursors, so each call with true needs a matching call with false before the
// normal cursor returns.
void CSenderParameters::showWaitCursor(bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void CSenderParameters::OnUnitaryMode() {
    // Set before EnableIdleRows, because applyRow and applyModeControls read the mode from the
    // context and not from an argument.
    g_Context.unitaryMode = 1;
    EnableIdleRows(true);
    m_radUnitary->update();
    m_radAutomatic->update();
    if (QWidget* bracket = controls::findCtrl(this, kIdModeBracket)) bracket->update();
    refreshStatisticsRow(-1);
}

void CSenderParameters::OnAutomaticMode() {
    g_Context.unitaryMode = 0;
    EnableIdleRows(false);
    m_radUnitary->update();
    m_radAutomatic->update();
    if (QWidget* bracket = controls::findCtrl(this, kIdModeBracket)) bracket->update();
    refreshStatisticsRow(-1);
}

void CSenderParameters::SetPingMode(int n, bool) {
    // The row's protocol decides what is locked: the controls are drawn from it.
    if (n < 0 || n >= kConnectionCount) return;
    applyRow(n);
    applyModeControls();
}

void CSenderParameters::ShowGeneratorType(int n) {
    if (n < 0 || n >= kConnectionCount) return;
    const ConnectionConfig& c = record(n);
    m_edtGenerator[static_cast<std::size_t>(n)]->setText(QString::fromStdString(generatorTypeText(c.generator.type, c.protocol)));
}

// Fills every row from its record and checks it unless m_bSkipRowChecks is set. The skip flag
// serves one call: it is cleared at the end, so a caller that needs it again must set it again.
void CSenderParameters::UpdateFromConfig() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        ConnectionConfig& c = record(n);
        rowState(n).m_bSkipNextAutoComplete = 1;
        // strnlen keeps the read inside the array even if the address fills it without a
        // terminating zero.
        m_edtAddress[i]->SetProgramText(QString::fromLatin1(c.address, static_cast<int>(strnlen(c.address, sizeof c.address))));
        {
            // The port is judged below, once the row's lock and protocol are drawn.
            const QSignalBlocker portBlock(m_edtPort[i]);
            m_edtPort[i]->setText(QString::number(c.port));
            const QSignalBlocker protocolBlock(m_cboProtocol[i]);
            // The box has three entries, so a protocol outside 0 to 2 shows as blank while the
            // record keeps its value.
            m_cboProtocol[i]->setCurrentIndex(c.protocol >= 0 && c.protocol <= 2 ? c.protocol : -1);
            const QSignalBlocker fileBlock(m_edtFileName[i]);
            m_edtFileName[i]->setText(QString::fromLocal8Bit(c.fileName, static_cast<int>(strnlen(c.fileName, sizeof c.fileName))));
        }
        if (!m_bSkipRowChecks) {
            // An empty name becomes "Undefined", which makes the comparison below pass over the
            // interface lookup for this row.
            if (c.interfaceName[0] == '\0') copyText(c.interfaceName, "Undefined");
            if (std::strcmp(c.interfaceName, "Undefined") != 0) {
                if (platform::Caps().ipv6InterfaceLists) EnumInterfaces(&c, &rowState(n), 0, nullptr);
                else EnumInterfacesIPv4(&c, &rowState(n), 0, nullptr);
            }
            rowState(n).m_bCheckPending = 1;
            CheckConnection(n, false);
        }
        OnFileNameKillFocus(n);
        {
            const QSignalBlocker block(m_cboOnOff[i]);
            m_cboOnOff[i]->setCurrentIndex(c.senderOff == 1 ? 1 : 0);
        }
        // A selection made by the program does not reach OnOnOffChanged, so the page state's copy
        // is brought up to date here.
        g_SenderPageState.m_OnOffSelection[i] = m_cboOnOff[i]->currentIndex();
        // As after the user's edit: the record's port and portInvalid and the field's mark follow
        // the text; ping mode, generator text and the interface button follow the protocol and
        // the lock. The program's text is judged at once, even in the field that has the focus.
        portChanged(n, nullptr);
    }
    if (g_Context.unitaryMode == 1) OnUnitaryMode();
    else OnAutomaticMode();
    m_bSkipRowChecks = 0;
}

void CSenderParameters::OnPortChanged(int n) {
    // The field's focus-loss work: nothing while the user is typing in it.
    portChanged(n, QApplication::focusWidget());
}

void CSenderParameters::portChanged(int n, QWidget* newFocus) {
    const auto i = static_cast<std::size_t>(n);
    ConnectionConfig& c = record(n);
    const QString text = m_edtPort[i]->text();
    const std::int64_t value = leadingInteger(text);
    // Empty text and anything outside 1 to 65535 mark the port invalid. A field read as 70000 sets
    // portInvalid to 1, yet port still receives 70000.
    c.portInvalid = !text.isEmpty() && value >= 1 && value <= 65535 ? 0 : 1;
    // The clamp only makes the narrowing to 32 bits well defined; it does not pull the port into
    // the valid range.
    c.port = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    // Ping lock, SCTP interface button and generator text from the new values first: a field
    // that the protocol unlocks is judged as it now stands.
    applyRow(n);
    applyModeControls();
    m_edtPort[i]->OnKillFocus(newFocus);
    refreshStatisticsRow(n);
}

void CSenderParameters::OnProtocolChanged(int n) {
    // Stored first, because OnPortChanged redraws the row's locks and generator text from the
    // record.
    record(n).protocol = m_cboProtocol[static_cast<std::size_t>(n)]->currentIndex();
    OnPortChanged(n);
    refreshStatisticsRow(n);
}

void CSenderParameters::OnOnOffChanged(int n) {
    const int index = m_cboOnOff[static_cast<std::size_t>(n)]->currentIndex();
    record(n).senderOff = index;
    g_SenderPageState.m_OnOffSelection[static_cast<std::size_t>(n)] = index;
    refreshStatisticsRow(n);
}

void CSenderParameters::OnFileNameKillFocus(int n) {
    CMyEdit* field = m_edtFileName[static_cast<std::size_t>(n)];
    // An emptied field returns here, but its empty text has already reached the record through
    // OnFileNameChanged.
    if (field->text().isEmpty()) return;
    field->end(false);
    copyText(record(n).fileName, field->text().toLocal8Bit().toStdString());
}

void CSenderParameters::OnFileNameChanged(int n) {
    const QString text = m_edtFileName[static_cast<std::size_t>(n)]->text();
    // Copied at every text change, so the record is current even while the field still has the
    // focus.
    copyText(record(n).fileName, text.toLocal8Bit().toStdString());
}

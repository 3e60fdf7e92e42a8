// The sender parameters page's dialogs, Edit commands and row copy.
#include "pages/CSenderParameters.h"

#include <QPushButton>
#include <cstring>

#include "controls/ACEdit.h"
#include "controls/CxSkinButton.h"
#include "controls/MyEdit.h"
#include "core/FlowmillApp.h"
#include "core/IPv6PacketSize.h"
#include "core/Messages.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/PageHooks.h"
#include "pages/PageTexts.h"
#include "pages/PortCommands.h"
#include "pages/RowCopy.h"

void CSenderParameters::BrowseReceivedDataFile(int n) {
    ConnectionConfig& c = record(n);
    const QString title =
        QStringLiteral("Flowmill V2 - Destination File name for connection #%1").arg(n + 1, 2, 10, QLatin1Char('0'));
    if (const auto path = pagehooks::chooseFile(this, title, QString::fromLocal8Bit(c.fileName))) {
        const std::string name = path->toLocal8Bit().toStdString();
        // The limit leaves one byte for the terminating zero. A refused name returns before the
        // record or the field has changed.
        if (RefuseLongName(name.size(), sizeof c.fileName - 1)) return;
        copyText(c.fileName, name);
        m_edtFileName[static_cast<std::size_t>(n)]->setText(*path);
        OnFileNameKillFocus(n);
    }
}

void CSenderParameters::EditGeneratorParameters(int n) {
    if (pagehooks::runGeneratorDialog(this, false, n)) ShowGeneratorType(n);
}

void CSenderParameters::interfaceTip(int n) {
    const std::string text = rowState(n).parts().m_ToolTipText;
    const bool idle = g_SenderRecords[static_cast<std::size_t>(n)].status == 0;
    m_btnInterface[static_cast<std::size_t>(n)]->setToolTip(
        QString::fromStdString(interfaceButtonToolTip(n, text, idle)));
}

void CSenderParameters::EditConnectionInterface(int n) {
    ConnectionConfig& c = record(n);
    // Remembered because the dialog can change the record in place, and the test below needs the
    // old value.
    const std::int32_t versionBefore = c.ipVersionMode;
    if (pagehooks::runInterfaceDialog(this, false, n)) {
        rowState(n).m_bCheckPending = 1;
        // SCTP is checked again, by force, after every accepted dialog. The other protocols are
        // checked only if the IP version mode changed.
        if (c.protocol == static_cast<std::int32_t>(TrafficProtocol::Sctp)) CheckConnection(n, true);
        else if (c.ipVersionMode != versionBefore) CheckConnection(n, false);
        interfaceTip(n);
    }
    // Done after a cancelled dialog too, so the button does not stay pressed.
    m_btnInterface[static_cast<std::size_t>(n)]->setDown(false);
    EnableIdleRows(g_Context.unitaryMode != 0);
}

void CSenderParameters::CopyAddressToAll() {
    // Auto-completion is held off while the rows are rewritten. The last line restores it from the
    // configured setting, not from the value it had on entry.
    theApp.m_bAutoCompleteActive = 0;
    const ConnectionConfig& first = record(0);
    const std::string tip = rowState(0).parts().m_ToolTipText;
    // Row 0 is the source, so the copy begins at 1.
    for (int n = 1; n < kConnectionCount; ++n) {
        std::memcpy(record(n).address, first.address, sizeof first.address);
        rowState(n).setToolTipText(tip);
        if (first.isIPv6 == 1) CheckIPv6PacketSize(record(n), false, n);
    }
    // Cleared after the loop, so neither flag carries over from this copy to a later packet-size
    // check.
    g_bPacketSizeYesAll = 0;
    g_bPacketSizeNoAll = 0;
    // The addresses have changed, so UpdateFromConfig has to check the rows; the port and protocol
    // commands set this flag to 1 instead.
    m_bSkipRowChecks = 0;
    UpdateFromConfig();
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
}

void CSenderParameters::portCommand(int command) {
    // The records are changed first, and the result tells which rows were touched; only those
    // fields are rewritten and judged here.
    const auto set = applyPortCommand(static_cast<PortCommand>(command), g_Context.sender);
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!set[static_cast<std::size_t>(n)]) continue;
        CMyEdit* field = m_edtPort[static_cast<std::size_t>(n)];
        field->setText(QString::number(record(n).port));
        field->OnKillFocus(nullptr);
    }
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
}

void CSenderParameters::IncreaseAllPorts() { portCommand(static_cast<int>(PortCommand::IncreaseAll)); }
void CSenderParameters::DecreaseAllPorts() { portCommand(static_cast<int>(PortCommand::DecreaseAll)); }
void CSenderParameters::IncreaseUdpPorts() { portCommand(static_cast<int>(PortCommand::IncreaseUdp)); }
void CSenderParameters::DecreaseUdpPorts() { portCommand(static_cast<int>(PortCommand::DecreaseUdp)); }
void CSenderParameters::IncreaseTcpPorts() { portCommand(static_cast<int>(PortCommand::IncreaseTcp)); }
void CSenderParameters::DecreaseTcpPorts() { portCommand(static_cast<int>(PortCommand::DecreaseTcp)); }

void CSenderParameters::SelectUdpForAll() {
    selectProtocolForAll(TrafficProtocol::Udp, g_Context.sender);
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
}

void CSenderParameters::SelectTcpForAll() {
    selectProtocolForAll(TrafficProtocol::Tcp, g_Context.sender);
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
}

void CSenderParameters::copyRow(int from, int to) {
    const SenderRuntimeRecord& target = g_SenderRecords[static_cast<std::size_t>(to)];
    // The target must pass this test before anything is copied, so a refused copy leaves the
    // record, the row state and the screen alone.
    if (!canBeSenderCopyTarget(target.running != 0, target.status)) return;
    copySenderRecord(record(from), record(to));
    copyRowState(rowState(from), rowState(to));
    theApp.m_bAutoCompleteActive = 0;
    // Checks are skipped while all rows are redrawn, since only the target has new contents;
    // CheckConnection then handles that row alone.
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
    CheckConnection(to, false);
    interfaceTip(to);
    refreshStatisticsRow(to);
    // The first UpdateFromConfig cleared the flag, so it is set again. This second pass shows
    // whatever the check wrote into the record.
    m_bSkipRowChecks = 1;
    UpdateFromConfig();
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
}

// ExecuteReceiverCommand: one line of the receiver part of a scenario.
#include "services/AutomationCommands.h"

#include "engine/receiver/ReceiverContext.h"

#include <algorithm>
#include <cstring>

namespace {

// Only the exact value 1 selects a connection; other nonzero values count as not selected.
bool selected(const std::int32_t (&connection)[16], int cnx) { return connection[cnx] == 1; }

// Returns 0, or 1 when the host does not fit the record (an invalid address). The row's fields are
// written under g_RxSlotLock, as the listener copies rows under it; never across a page call, which
// runs on the GUI thread and may take the lock itself.
int SetReceiverConnection(ReceiverPageOps& ops, AutomationData& data, int cnx, const SetConnectionsParams& p) {
    // A reference into the live context, not a copy, so each write below is visible to other
    // threads at once and needs the lock.
    ConnectionConfig& c = data.context.receiver[static_cast<std::size_t>(cnx)];
    const std::string host = FieldText(p.host);
    int outcome = 0;
    if (!host.empty()) {
        // A host as long as the field is refused too, because the last byte must stay zero. The
        // old address is then kept, while the other settings of the command are still applied.
        if (host.size() >= sizeof c.address) {
            outcome = 1;
        } else {
            {
                // This inner block ends the lock before the two page calls below, which run on the
                // GUI thread and could otherwise deadlock on it.
                std::lock_guard lock(g_RxSlotLock);
                std::memset(c.address, 0, sizeof c.address);
                std::memcpy(c.address, host.data(), host.size());
            }
            // The record must be written first, since the page reads it here; checkConnection then
            // updates the row state that setConnections tests for an invalid address.
            ops.updateFromConfig();
            ops.checkConnection(cnx);
        }
    }
    // A port of 0 or below means "not given" and leaves the record as it is.
    if (p.port > 0) {
        std::lock_guard lock(g_RxSlotLock);
        c.port = p.port;
    }
    if (!FieldText(p.protocol).empty()) {
        const bool tcp = FieldIs(p.protocol, "TCP");
        const bool udp = FieldIs(p.protocol, "UDP");
        // Any text other than TCP or UDP selects entry 2 and is stored as SCTP, so "SCTP" and an
        // unknown word have the same effect. An empty text changes nothing. The page call comes
        // before the lock is taken.
        ops.selectProtocol(cnx, tcp ? 0 : udp ? 1 : 2);
        std::lock_guard lock(g_RxSlotLock);
        c.protocol = static_cast<std::int32_t>(tcp ? TrafficProtocol::Tcp : udp ? TrafficProtocol::Udp : TrafficProtocol::Sctp);
    }
    // A mode beyond the list's six entries is kept out of the record.
    const bool modeGiven = p.workingMode >= 0 && p.workingMode <= static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
    if (modeGiven) {
        ops.selectMode(cnx, p.workingMode);
        std::lock_guard lock(g_RxSlotLock);
        c.receiverMode = p.workingMode;
    }
    const auto mode = static_cast<ReceiverWorkingMode>(p.workingMode);
    // Held until the return, which is possible because no page call follows. The generator values
    // and the file name are only written for the modes that use them.
    std::lock_guard lock(g_RxSlotLock);
    if (mode == ReceiverWorkingMode::Generator)
        ApplyGeneratorValues(c.generator, p.packetSize, p.interPacketDelay, p.adjustDataSize != 0, p.meanThroughput);
    if (mode == ReceiverWorkingMode::AbsorberFile || mode == ReceiverWorkingMode::EchoerFile) {
        const std::string file = FieldText(p.file);
        std::memset(c.fileName, 0, sizeof c.fileName);
        std::memcpy(c.fileName, file.data(), file.size());
    }
    return outcome;
}

std::int32_t setConnections(ReceiverPageOps& ops, AutomationData& data, const SetConnectionsParams& p) {
    // Cleared first, so the flags describe this command alone and not an earlier one.
    data.receiverFlag.fill(0);
    std::int32_t result = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!selected(p.connection, n)) continue;
        const int hostOutcome = SetReceiverConnection(ops, data, n, p);
        const AddressRowState& row = data.receiverRows[static_cast<std::size_t>(n)];
        // An address is reported as invalid when it did not fit, or when the row is both unusable
        // and already shown as invalid; an unusable row alone is not enough.
        if (hostOutcome != 0 || (row.m_bAddressUnusable != 0 && row.m_bInvalidShown != 0)) {
            data.receiverFlag[static_cast<std::size_t>(n)] = 1;
            // One bad row sets 23 for the whole command, but the loop goes on, so the remaining
            // selected rows are still configured and flagged one by one.
            result = 23;
        }
    }
    ops.updateFromConfig();
    ops.fillView();
    return result;
}

std::int32_t startReceiver(ReceiverPageOps& ops, AutomationData& data) {
    if (ops.receiving()) return 22;
    ops.updateFromConfig();
    ops.fillView();
    // Returns only after the rows' acknowledgements came or timed out, so the records can be
    // judged right below without another wait.
    ops.startReceiver();
    data.receiverFlag.fill(0);
    std::int32_t result = 0;
    int flagged = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        const ReceiverRuntimeRecord& r = data.receiverRecords[static_cast<std::size_t>(n)];
        const bool disabled =
            data.context.receiver[static_cast<std::size_t>(n)].receiverMode == static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
        // Only a row that is not disabled and shows neither started nor startOk counts as failed.
        if (r.started != 0 || r.startOk != 0 || disabled) continue;
        data.receiverFlag[static_cast<std::size_t>(n)] = 1;
        result = 24;
        ++flagged;
    }
    // 24 means some rows failed, 25 that every row did. A disabled row is never flagged, so with
    // one row disabled the answer is 24 even if all others fail.
    return flagged == kConnectionCount ? 25 : result;
}

std::int32_t stopReceiver(ReceiverPageOps& ops, AutomationData& data) {
    // Read before the stop, which changes the state. A receiver that was not running gives 34, but
    // the stop and the view update are still carried out.
    const std::int32_t result = ops.receiving() ? 0 : 34;
    ops.stopReceiver();
    ops.updateViewRowStates();
    auto tcpStarted = [&data] {
        for (int n = 0; n < kConnectionCount; ++n)
            if (data.context.receiver[static_cast<std::size_t>(n)].protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp) &&
                data.receiverRecords[static_cast<std::size_t>(n)].started != 0)
                return true;
        return false;
    };
    // Waits about half a second per round until no TCP row is started; rows of other protocols are
    // not waited for. The wait has no time limit, but pause() ends it when the program closes.
    while (tcpStarted() && ops.pause()) {}
    return result;
}

std::int32_t selectInterface(ReceiverPageOps& ops, AutomationData& data, const SelectInterfaceParams& p) {
    if (ops.receiving()) return 21;
    std::int32_t result = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!selected(p.connection, n)) continue;
        // The false names the receiver side to the helper that both sides share. The loop
        // continues after a failure, so later selected rows still get their interface.
        const std::int32_t r = SetInterface(ops, data, false, n, p.ipVersion, p.localAddress);
        // The first failure is the answer: a later success must not hide it.
        if (result == 0) result = r;
    }
    ops.fillView();
    return result;
}

}  // namespace

std::int32_t ExecuteReceiverCommand(ReceiverPageOps& ops, AutomationData& data, const AutomationCommand& command,
                                    AutomationResult& result) {
    // The answer is preset to success, so a path that leaves early still returns a complete
    // result. Only a nonzero code overwrites it at the end.
    std::memset(&result, 0, sizeof result);
    result.status[0] = '0';
    // False means the program is closing: the command is dropped and answered with 0.
    if (!ops.waitPagesReady()) return 0;
    std::int32_t code = 0;
    std::string errorText;
    const AutomationCommandParams& p = command.params;
    switch (command.code) {
    case 18:
        if (ops.receiving()) {
            code = 21;
            break;
        }
        // The temporary from FieldText lives until the end of this full expression, so the pointer
        // stays valid during the call. The view is refilled only after a successful load.
        code = LoadContext(ops, FieldText(p.loadContext.path).c_str(), p.loadContext.mode, false, errorText);
        if (code == 0) ops.fillView();
        break;
    case 19: code = ops.receiving() ? 7 : RegisterStatistics(ops, data, false, p.registerStatistics); break;
    case 21: code = SelectStatisticsColumns(ops, data, false, p.selectColumns.column); break;
    case 22: code = selectInterface(ops, data, p.selectInterface); break;
    case 23: code = ops.receiving() ? 21 : setConnections(ops, data, p.setConnections); break;
    case 24: code = SetSpecificParameters(data, p.specific.refreshTime, p.specific.samplingPeriod); break;
    case 25: code = startReceiver(ops, data); break;
    case 26:
        code = StartExport(ops, data.context.receiverExport);
        break;
    case 27: code = stopReceiver(ops, data); break;
    case 28:
        // The order decides the answer: without a running export it is 15, even while receiving; a
        // running export cannot be stopped while receiving and gives 35.
        if (!ops.exportRunning()) code = 15;
        else if (ops.receiving()) code = 35;
        else {
            // The stored switch is cleared before the export is stopped, so the context no longer
            // shows it as enabled while the page shuts it down.
            StoreSharedByte(data.context.receiverExport.enabled, 0);
            ops.exportStop();
            ops.setExportState(0);
        }
        break;
    // An unknown code does nothing and is answered as success.
    default: break;
    }
    if (code != 0) FillCommandResult(result, code, data, errorText);
    return code;
}

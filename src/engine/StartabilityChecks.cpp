/*
 * Decides from the configuration block, the runtime records and the page copies whether a row may
 * start, and searches or counts rows with that answer. The two row checks run their tests in a
 * fixed order and end at the first refusal. The sender check also writes: a refusal with a message
 * changes the row's texts and error flag and a pass clears the flag, so the searches and counts
 * built on it do the same. Each row check asks the other side's SCTP test, which calls no row
 * check, so the two cannot recurse.
 */
#include "engine/StartabilityChecks.h"

#include <cstring>

#include "core/AddressRowState.h"
#include "core/ConnectionKind.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "core/SenderPageState.h"
#include "core/SenderStatusTexts.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStatisticsRows.h"

namespace {

bool automatic() { return g_Context.unitaryMode == 0; }
bool is(const ConnectionConfig& c, TrafficProtocol p) { return IsProtocol(c, p); }
bool portInRange(std::int32_t port) { return port >= 1 && port <= 65535; }
bool noAddress(const char* a) { return a[0] == '\0' || std::strcmp(a, "NO_ADDRESS") == 0; }

// Returns false so that a check can report and refuse in one return statement; the page's text and
// the record's come from the same message.
bool refuseWithText(int n, int id) {
    const char* text = MessageText(id);
    g_SenderStatusTexts.setText(n, text);
    g_SenderRecords[n].statusText.set(text);
    g_SenderRecords[n].errorFlag = 1;
    return false;
}

}  // namespace

bool IsSenderCnxStartable(int n) {
    if (!IsConnectionIndex(n)) return false;
    const ConnectionConfig& c = g_Context.sender[n];
    const bool pageExists = g_SenderPageState.m_bExists.load();
    const bool unusable = g_SenderAddressRows[n].m_bAddressUnusable.load() != 0;
    // This and the other plain false returns leave the row's text and error flag as they were, so
    // an earlier message can stay.
    if (!portInRange(c.port)) return false;
    // Off holds a row back only in the Automatic mode; in unitary mode the row can still start.
    if (c.senderOff == 1 && automatic()) return false;
    if (pageExists && unusable) return false;
    if (c.portInvalid == 1) return false;
    if (automatic() && is(c, TrafficProtocol::Sctp)) return refuseWithText(n, 61283);
    if (automatic() && is(c, TrafficProtocol::Icmp)) return refuseWithText(n, 61284);
    if (is(c, TrafficProtocol::Sctp) && !IsSctpFreeOnReceiverSide()) return refuseWithText(n, 61282);
    if (noAddress(c.address)) return false;
    if (c.isMulticast && !is(c, TrafficProtocol::Udp)) return refuseWithText(n, 61273);
    if (c.isBroadcast && !is(c, TrafficProtocol::Udp)) return refuseWithText(n, 61274);
    if (pageExists && !unusable && std::strcmp(c.interfaceName, "Undefined") == 0 && c.isIPv6 && !c.isMulticast)
        return refuseWithText(n, 61271);
    g_SenderRecords[n].errorFlag = 0;
    return true;
}

bool IsReceiverCnxStartable(int n, int* reason) {
    if (!g_ReceiverPageState.m_bExists.load() || reason == nullptr || !IsConnectionIndex(n)) return false;
    const ConnectionConfig& c = g_Context.receiver[n];
    // The page's selections decide the file transfer port, mode and file name tests below, while
    // the SCTP-on-sender and multicast tests read the record's protocol.
    const auto protocol = static_cast<ReceiverProtocolSelection>(g_ReceiverPageState.m_ProtocolSelection[n].load());
    const auto mode = static_cast<ReceiverWorkingMode>(g_ReceiverPageState.m_ModeSelection[n].load());
    auto refuse = [reason](int r) {
        *reason = r;
        return false;
    };
    *reason = ReceiverReason::kNone;
    if (!g_ReceiverPageState.m_AddressHasText[n].load()) return refuse(ReceiverReason::kNoAddress);
    if (is(c, TrafficProtocol::Sctp) && !IsSctpFreeOnSenderSide()) return refuse(ReceiverReason::kSctpOnSender);
    if (g_ReceiverAddressRows[n].m_bAddressUnusable.load() != 0) return refuse(ReceiverReason::kUnusableAddress);
    if (!portInRange(c.port)) return refuse(ReceiverReason::kPortOutOfRange);
    if (protocol == ReceiverProtocolSelection::Tcp && c.port == g_Context.fileTransferPort)
        return refuse(ReceiverReason::kFileTransferPort);
    if (mode == ReceiverWorkingMode::Disable) return refuse(ReceiverReason::kDisabled);
    if (mode != ReceiverWorkingMode::Absorber && mode != ReceiverWorkingMode::AbsorberFile &&
        protocol == ReceiverProtocolSelection::Sctp)
        return refuse(ReceiverReason::kSctpMode);
    if (protocol == ReceiverProtocolSelection::Sctp && c.isIPv6) return refuse(ReceiverReason::kSctpIPv6);
    if ((mode == ReceiverWorkingMode::AbsorberFile || mode == ReceiverWorkingMode::EchoerFile) &&
        (c.fileName[0] == '\0' || std::strcmp(c.fileName, " ") == 0))
        return refuse(ReceiverReason::kNoFileName);
    // This refusal leaves kNone in `*reason`, so callers must go by the return value.
    if (noAddress(c.address)) return false;
    // ANY_ADDRESS passes before the multicast and broadcast flags are looked at.
    if (std::strcmp(c.address, "ANY_ADDRESS") == 0) return true;
    if (c.isMulticast && !is(c, TrafficProtocol::Udp)) return refuse(ReceiverReason::kUnusableAddress);
    if (c.isBroadcast) return refuse(ReceiverReason::kUnusableAddress);
    return true;
}

bool CanStartAnySenderCnx() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        // The search ends at the first hit, so later rows are not checked and keep their texts and
        // flags.
        if (IsSenderCnxStartable(n) && r.running == 0 && r.status != static_cast<std::int32_t>(SenderStatus::WaitingEcho))
            return true;
    }
    return false;
}

// Wider than CountActiveSenderCnx: a row with status 0 still counts while running or sctpBusy is
// set, so this can be true when that count is 0.
bool IsAnySenderCnxActive() {
    for (const SenderRuntimeRecord& r : g_SenderRecords)
        if (r.running != 0 || r.status != 0 || r.sctpBusy != 0) return true;
    return false;
}

bool CanStartAnyReceiverCnx() {
    for (int n = 0; n < kConnectionCount; ++n) {
        int reason = 0;
        if (IsReceiverCnxStartable(n, &reason)) return true;
    }
    return false;
}

bool IsSctpFreeOnSenderSide() {
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!is(g_Context.sender[n], TrafficProtocol::Sctp)) continue;
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        // In unitary mode only sctpResume holds SCTP. In the Automatic mode a running scheduler is
        // enough: with automaticRunning at 1, one idle SCTP row already gives false.
        if (!automatic() && r.sctpResume != 0) return false;
        if (automatic() &&
            (r.sctpResume != 0 || r.sctpBusy != 0 || LoadSharedByte(g_Context.automaticRunning) != 0 || r.running != 0))
            return false;
    }
    return true;
}

bool IsSctpFreeOnReceiverSide() {
    if (!g_ReceiverPageState.m_bExists.load() || !g_ReceiverPageState.m_bReceiving.load()) return true;
    // While the receiver runs, one SCTP row blocks the senders, whatever its mode or state.
    for (const ConnectionConfig& c : g_Context.receiver)
        if (is(c, TrafficProtocol::Sctp)) return false;
    return true;
}

int CountActiveSenderCnx() {
    int count = 0;
    for (const SenderRuntimeRecord& r : g_SenderRecords)
        if (r.status != 0) ++count;
    return count;
}

int CountStartableIdleSenderCnx() {
    int count = 0;
    for (int n = 0; n < kConnectionCount; ++n)
        if (IsSenderCnxStartable(n) && g_SenderRecords[n].status == 0) ++count;
    return count;
}

// The statistics rows' defaults: the startability check and the receiver page's copy of its
// state (defined here, above the stats folder, which does not reach the checks).
RuntimeStatisticsRows::RuntimeStatisticsRows()
    : RuntimeStatisticsRows(IsSenderCnxStartable, [] { return g_ReceiverPageState.m_bReceiving.load(); }) {}

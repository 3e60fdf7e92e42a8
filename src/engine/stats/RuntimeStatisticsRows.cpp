/*
 * Gathers what the statistics tables show: one call copies the live record, configuration and
 * flags of a row into an input struct returned by value. For a running sender row the rates are
 * first recomputed from the volume series in g_History and stored in the record;
 * applySenderEffects is the other path here that changes a record. Receiver rates are taken from
 * the record as they stand, and the receiver configuration is read under g_RxSlotLock. A row
 * number out of range yields default inputs or changes nothing.
 */
#include "engine/stats/RuntimeStatisticsRows.h"

#include "core/AddressRowState.h"
#include "core/Context.h"
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/receiver/ReceiverContext.h"

#include <cstring>
#include <mutex>

// Either callback may be empty; the row readers test for that before calling and fall back to
// startable and not receiving.
RuntimeStatisticsRows::RuntimeStatisticsRows(Startable startable, Receiving receiving)
    : m_startable(std::move(startable)), m_receiving(std::move(receiving)) {}

SenderLineInputs RuntimeStatisticsRows::senderRow(int n) {
    SenderLineInputs in;
    if (!IsConnectionIndex(n)) {
        return in;
    }
    // Not const, because the recomputed rates are stored back into the live record.
    SenderRuntimeRecord& rec = g_SenderRecords[static_cast<std::size_t>(n)];
    const ConnectionConfig& cfg = g_Context.sender[n];
    if (rec.running.load() != 0) {
        const ConnectionHistory& h = g_History[static_cast<std::size_t>(n)];
        // The stored rates are the starting values because GetThroughput leaves its outputs alone
        // when the gate is closed: a row in status 2 gets its old rates written back unchanged,
        // where a start value of 0 would wipe them.
        double bitRate = rec.txBitRate.load();
        double packetRate = rec.txPacketRate.load();
        GetThroughput(h.sentSeries, &bitRate, &packetRate, rec.status.load());
        // The rates must be stored before they are copied into `in` below, or the table would show
        // those of the previous refresh.
        rec.txBitRate = bitRate;
        rec.txPacketRate = packetRate;
        bitRate = rec.rxBitRate.load();
        packetRate = rec.rxPacketRate.load();
        GetThroughput(h.receivedSeries, &bitRate, &packetRate, rec.status.load());
        rec.rxBitRate = bitRate;
        rec.rxPacketRate = packetRate;
    }
    // Without a callback the row counts as startable.
    in.startable = m_startable ? m_startable(n) : true;
    in.unitaryMode = g_Context.unitaryMode != 0;
    in.clearOnStop = g_Context.clearOnStop != 0;
    in.senderOff = cfg.senderOff == 1;
    in.protocol = cfg.protocol;
    in.rttOption = cfg.generator.rttOption == 1;
    // Each field is loaded on its own, so the sending thread may move on between two loads and the
    // row can mix neighbouring updates.
    in.running = rec.running.load() != 0;
    in.status = rec.status.load();
    in.statusText = rec.statusText.str();
    in.errorFlag = rec.errorFlag.load() != 0;
    in.shownRunning = rec.shownRunning.load() != 0;
    in.rttValid = rec.rttValid.load() != 0;
    in.txBitRate = rec.txBitRate.load();
    in.txPacketRate = rec.txPacketRate.load();
    in.rxBitRate = rec.rxBitRate.load();
    in.rxPacketRate = rec.rxPacketRate.load();
    in.remainingVolume = rec.remainingVolume.load();
    in.volumeToSend = rec.volumeToSend.load();
    in.rttMean = rec.rttMean.load();
    in.jitterMean = rec.jitterMean.load();
    in.sequenceErrors = rec.sequenceErrors.load();
    in.bytesSent = rec.bytesSent.load();
    in.bytesReceived = rec.bytesReceived.load();
    in.packetsSent = rec.packetsSent.load();
    in.packetsReceived = rec.packetsReceived.load();
    return in;
}

void RuntimeStatisticsRows::applySenderEffects(int n, const SenderLineEffects& effects) {
    if (!IsConnectionIndex(n)) {
        return;
    }
    SenderRuntimeRecord& rec = g_SenderRecords[static_cast<std::size_t>(n)];
    // The clear comes before the set, so when both effects are requested the flag ends up as 1.
    if (effects.clearErrorFlag) {
        rec.errorFlag = 0;
    }
    if (effects.setErrorFlag) {
        rec.errorFlag = 1;
    }
    if (effects.setShownRunning) {
        rec.shownRunning = 1;
    }
}

ReceiverLineInputs RuntimeStatisticsRows::receiverRow(int n) {
    ReceiverLineInputs in;
    if (!IsConnectionIndex(n)) {
        return in;
    }
    const ReceiverRuntimeRecord& rec = g_ReceiverRecords[static_cast<std::size_t>(n)];
    in.receiving = m_receiving && m_receiving();
    {
        // The automation thread rewrites receiver rows under this lock.
        std::lock_guard lock(g_RxSlotLock);
        // `cfg` refers to the shared row itself, so the values needed are copied out before the
        // lock is released; the reference must not be used beyond this block.
        const ConnectionConfig& cfg = g_Context.receiver[n];
        in.protocol = cfg.protocol;
        in.receiverMode = cfg.receiverMode;
        in.rttOption = cfg.generator.rttOption == 1;
    }
    // The record's fields are atomics and are read outside the lock, which keeps the time it is
    // held short.
    in.started = rec.started.load() != 0;
    in.callAccepted = rec.callAccepted.load() != 0;
    in.startOk = rec.startOk.load() != 0;
    in.status = rec.status.load();
    in.firstHeaderSeen = rec.firstHeaderSeen.load() != 0;
    in.txBitRate = rec.txBitRate.load();
    in.txPacketRate = rec.txPacketRate.load();
    in.rxBitRate = rec.rxBitRate.load();
    in.rxPacketRate = rec.rxPacketRate.load();
    in.bytesSent = rec.bytesSent.load();
    in.bytesReceived = rec.bytesReceived.load();
    in.packetsSent = rec.packetsSent.load();
    in.packetsReceived = rec.packetsReceived.load();
    in.notEchoed = rec.notEchoed.load();
    in.remainingVolume = rec.remainingVolume.load();
    in.volumeToSend = rec.volumeToSend.load();
    in.jitterMean = rec.jitterMean.load();
    in.sequenceErrors = rec.sequenceErrors.load();
    return in;
}

DestinationLineInputs RuntimeStatisticsRows::destinationRow(int n) {
    DestinationLineInputs in;
    if (!IsConnectionIndex(n)) {
        return in;
    }
    const ConnectionConfig& cfg = g_Context.sender[n];
    const std::size_t i = static_cast<std::size_t>(n);
    // The length is bounded by the array size, so an address that fills the whole array without a
    // terminating zero is still read within its bounds.
    in.address.assign(cfg.address, ::strnlen(cfg.address, sizeof cfg.address));
    in.port = cfg.port;
    in.protocol = cfg.protocol;
    in.status = g_SenderRecords[i].status.load();
    // The two address flags belong to the row field's state, not to the runtime record, so they
    // are available for a row that is not running too.
    in.invalidShown = g_SenderAddressRows[i].m_bInvalidShown.load() != 0;
    in.addressUnusable = g_SenderAddressRows[i].m_bAddressUnusable.load() != 0;
    return in;
}

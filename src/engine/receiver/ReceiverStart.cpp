/*
 * Brings receiver rows up one at a time and takes them down together, using the runtime records as
 * the channel between the starting code and the receive threads. A pass first clears the sharing
 * marks; then each row is begun, waited for and finished in index order, because a row can mark
 * later ones as sharing its port. The thread answers through `started` or `status` in its record,
 * which the wait polls and the finish step evaluates.
 */
#include "engine/receiver/ReceiverStart.h"

#include <chrono>
#include <thread>

#include "common/Trace.h"
#include "core/AddressRowState.h"
#include "core/ContextBlock.h"
#include "engine/StartabilityChecks.h"
#include "engine/interfaces/InterfaceLists.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverCollisions.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint32_t kAcknowledgeMs = 4000;
constexpr std::uint32_t kPollMs = 10;


std::int32_t protocolOf(int i) { return g_Context.receiver[static_cast<std::size_t>(i)].protocol; }

bool is(int i, TrafficProtocol p) { return protocolOf(i) == static_cast<std::int32_t>(p); }

// The record zeroed but for startOk, as a start leaves it.
void clearKeepingStartOk(ReceiverRuntimeRecord& r) {
    const std::uint8_t startOk = r.startOk;
    r.clear();
    r.startOk = startOk;
}

// A thread that ended with a failure counts as seen through its status, so true does not mean that
// the row is running. This needs `status` to be 0 before the thread starts.
bool ackSeen(const ReceiverRuntimeRecord& r) { return r.started == 1 || r.status != 0; }

}  // namespace

void beginReceiverRows() {
    g_bReceiverRunning.store(1);
    // Cleared once for the whole pass, not per row: a mark set by an earlier row must last until
    // the marked row's turn.
    for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.portShared = 0;
}

ReceiverRowStart beginReceiverRow(int i) {
    if (!IsConnectionIndex(i)) return ReceiverRowStart::NotStartable;
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[static_cast<std::size_t>(i)];
    if (rec.portShared != 0) return ReceiverRowStart::Skipped;
    ResolveConnectionInterface(&g_Context.receiver[static_cast<std::size_t>(i)],
                               &g_ReceiverAddressRows[static_cast<std::size_t>(i)], i);
    int reason = ReceiverReason::kNone;
    if (!IsReceiverCnxStartable(i, &reason)) {
        rec.status = reason;
        rec.startOk = 0;
        return ReceiverRowStart::NotStartable;
    }
    // For TCP this 1 is the one that clearKeepingStartOk carries over below; the UDP branch sets
    // its own after clearing.
    rec.startOk = is(i, TrafficProtocol::Udp) ? 0 : 1;

    ReceiverCollisionRows rows{};
    // Rows before i keep their default entry, so for i = 13 just 13, 14 and 15 are filled in. Row
    // i has passed its check above and is not checked again; a later row's reason is dropped here
    // and stored when its own turn comes.
    for (int j = i; j < kConnectionCount; ++j) {
        int later = ReceiverReason::kNone;
        const bool startable = j == i || IsReceiverCnxStartable(j, &later);
        rows[static_cast<std::size_t>(j)] = collisionRowOf(j, startable);
    }
    applyCollisionMarks(i, receiverCollisions(i, rows), g_ReceiverRecords.data());

    bool made = false;
    if (is(i, TrafficProtocol::Udp)) {
        // Clearing must come before the thread starts: the thread acknowledges in this same
        // record, and a later clear would wipe the answer and let the wait time out.
        clearKeepingStartOk(rec);
        rec.notEchoed = 0;
        rec.startOk = 1;
        rec.status = 0;
        made = StartRcvUDPThread(i);
    } else if (is(i, TrafficProtocol::Tcp)) {
        rec.status = 0;
        clearKeepingStartOk(rec);
        rec.notEchoed = 0;
        made = StartRcvTCPListenThread(i);
    } else {
        return ReceiverRowStart::NoThreadNeeded;
    }
    if (!made) {
        rec.startOk = 0;
        return ReceiverRowStart::NoThread;
    }
    return ReceiverRowStart::AwaitAck;
}

bool waitReceiverAcknowledge(int i, const std::function<void()>& idle) {
    if (!IsConnectionIndex(i)) return false;
    const ReceiverRuntimeRecord& rec = g_ReceiverRecords[static_cast<std::size_t>(i)];
    const std::uint32_t start = platform::NowMs();
    // Decided on the flags, not on the clock: an acknowledgement in the last poll still counts.
    while (!ackSeen(rec) && platform::msElapsed(start, platform::NowMs()) < kAcknowledgeMs) {
        // Runs on the waiting thread, so a slow `idle` stretches the gap between polls beyond
        // kPollMs.
        if (idle) idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return ackSeen(rec);
}

bool finishReceiverRow(int i, bool seen) {
    if (!IsConnectionIndex(i)) return false;
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[static_cast<std::size_t>(i)];
    if (seen) {
        // A UDP thread keeps the byte at 1 while it runs; the listener's is consumed here.
        if (!is(i, TrafficProtocol::Udp) && rec.started == 1) rec.started = 0;
        return true;
    }
    WriteTrace(TraceLevel::General, "Start acknowledge timeout for recv cnx %d", i + 1);
    // The thread is not stopped by a timeout; the row is just recorded as not started.
    rec.startOk = 0;
    return false;
}

void stopReceiverRows() {
    for (ReceiverRuntimeRecord& r : g_ReceiverRecords) {
        // RecvBis ends its wait when it finds 0 here, so this write is what reaches a generator
        // pass that is waiting between packets.
        r.started = 0;
        r.status = 0;
        r.startOk = 1;
    }
    g_bReceiverRunning.store(0);
}

/*
 * Each row start runs the same steps: range check, refusal if that row's thread is alive, a new
 * run generation, a copy of the row's record, then a lambda handed to the shared thread owner. The
 * lambda ties the owner's stop token to the receiver's run flag before it enters the thread body.
 * StartReceiver picks UDP or TCP from the row's protocol, and accepted calls are started by slot
 * instead of by row.
 */
#include "engine/receiver/ReceiveThreads.h"

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"

// A stop request of the owner ends every receive thread, as the receiver's Stop does (the
// callback in each body clears g_bReceiverRunning).

ThreadStart StartUdpReceiver(int n) {
    if (n < 0 || n > 15) return ThreadStart::BadRow;
    if (Threads().alive(ThreadKind::UdpReceive, n)) {
        WriteTrace(TraceLevel::General, "Fmill:RcvUDP Context %d is already used", n + 1);
        return ThreadStart::AlreadyRunning;
    }
    // Comes after the alive check, so a refused start leaves the running thread's generation as it
    // is.
    BeginReceiverRun(n);
    const ConnectionConfig row = g_Context.receiver[n];
    return Threads().start(ThreadKind::UdpReceive, n, [n, row](std::stop_token stop) {
        // A stop requested before this line fires the callback at once. Its destructor unregisters
        // it when the body returns, so a later stop request to a finished thread does not clear
        // the flag.
        std::stop_callback clear(stop, [] { g_bReceiverRunning = 0; });
        RcvUDPThread(n, row);
    });
}

ThreadStart StartTcpListener(int n) {
    if (n < 0 || n > 15) return ThreadStart::BadRow;
    if (Threads().alive(ThreadKind::TcpListen, n)) return ThreadStart::AlreadyRunning;
    BeginReceiverRun(n);
    // Captured by value below, so the listener keeps these settings even if g_Context changes
    // while it runs.
    const ConnectionConfig row = g_Context.receiver[n];
    return Threads().start(ThreadKind::TcpListen, n, [n, row](std::stop_token stop) {
        std::stop_callback clear(stop, [] { g_bReceiverRunning = 0; });
        RcvTCPListenThread(n, row);
    });
}

ThreadStart StartReceiver(int n) {
    if (n < 0 || n > 15) return ThreadStart::BadRow;
    return IsUdp(g_Context.receiver[n]) ? StartUdpReceiver(n) : StartTcpListener(n);
}

bool StartRcvUDPThread(int n) { return StartUdpReceiver(n) == ThreadStart::Started; }
bool StartRcvTCPListenThread(int n) { return StartTcpListener(n) == ThreadStart::Started; }

bool StartRcvTCPThread(int slotIndex) {
    // Slots are checked against 17 entries, not against the 16 rows.
    if (slotIndex < 0 || slotIndex >= kReceiverContextSlots) return false;
    ReceiverContext* ctx = &g_ReceiverContext[slotIndex];
    return Threads().start(ThreadKind::TcpCall, slotIndex, [ctx](std::stop_token stop) {
        std::stop_callback clear(stop, [] { g_bReceiverRunning = 0; });
        RcvTCPThread(ctx);
    }, true) == ThreadStart::Started;
}

void JoinReceiveThreads() {
    Threads().join(ThreadKind::TcpListen);  // no call thread starts after its listener ended
    Threads().join(ThreadKind::TcpCall);
    Threads().join(ThreadKind::UdpReceive);
}

// The send threads of the sender rows, one per row, in the engine's thread owner.
#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "engine/base/EngineThreads.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/sender/SendThread.h"

ThreadStart StartSender(int n) {
    if (n < 0 || n > 15) return ThreadStart::BadRow;
    if (Threads().alive(ThreadKind::Send, n)) {
        // The earlier run still owns the context: the start is refused as that run refuses it.
        WriteTrace(TraceLevel::General, "Fmill:Context %d is already used", n);
        return ThreadStart::AlreadyRunning;
    }
    const std::uint32_t generation = BeginSenderRun(n);
    // The run's settings are taken here, on the caller's thread, which owns the block.
    SendLoopSettings settings = MakeSendLoopSettings(g_Context, g_Context.sender[n]);
    const ThreadStart r = Threads().start(ThreadKind::Send, n, [n, generation, settings](std::stop_token stop) {
        std::stop_callback clear(stop, [n] { g_SenderRecords[n].running = 0; });
        SendThread(n, generation, settings);
    });
    if (r == ThreadStart::AlreadyRunning) WriteTrace(TraceLevel::General, "Fmill:Context %d is already used", n);
    return r;
}

bool StartSendThread(int n) { return StartSender(n) == ThreadStart::Started; }

bool IsSendThreadAlive(int n) { return Threads().alive(ThreadKind::Send, n); }

void JoinSendThreads() { Threads().join(ThreadKind::Send); }

#include "engine/CnxThread.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "core/LawListLock.h"
#include "core/Laws.h"
#include "core/SenderPageState.h"
#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/StartabilityChecks.h"

platform::StopEvent g_CnxThreadEvent;

namespace {

constexpr int kScheduler = -1;           // the caller number of the scheduler's page calls
constexpr std::uint32_t kGeneration = 0;
constexpr std::int64_t kAckWaitMs = 4000;   // a start's acknowledgement, as the Start buttons wait
constexpr std::int64_t kBadLawWaitMs = 1000;
constexpr std::int64_t kNoRoomMinWaitMs = 10;

// The page thread writes these bytes while the scheduler reads them.
bool automaticRunning() { return std::atomic_ref(g_Context.automaticRunning).load(std::memory_order_relaxed) != 0; }
bool automaticMode() { return std::atomic_ref(g_Context.unitaryMode).load(std::memory_order_relaxed) == 0; }

bool stopRequested(std::int64_t ms) {
    return g_CnxThreadEvent.waitFor(std::chrono::milliseconds(ms));
}

// The start-time law's delay in ms; -1 when the law index lies outside the list.
std::int64_t nextDelay() {
    const std::int32_t law = g_Context.automaticStartTimeLaw;
    if (law < 0 || law >= kLawCount) return -1;
    const double draw = std::floor(SampleLaw(CopyLaw(g_Context.startTimeLaws, law)));
    constexpr double kMaxMs = 24.0 * 3600 * 1000 * 365;  // a year: any longer wait is the same to a user
    return static_cast<std::int64_t>(draw > kMaxMs ? kMaxMs : draw);
}

// The first row free to start: startable, not running, On, idle, while the mode still runs.
int freeRow() {
    for (int n = 0; n < kConnectionCount && automaticRunning(); ++n) {
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        if (IsSenderCnxStartable(n) && r.running == 0 && g_SenderPageState.m_OnOffSelection[n].load() == 0 &&
            r.status == 0)
            return n;
    }
    return -1;
}

// Waits (bounded, ended by the stop event) for row n's send thread to acknowledge its start.
void awaitStart(int n) {
    for (std::int64_t waited = 0; waited < kAckWaitMs; waited += 10) {
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        if (r.running != 0 || r.status != 0) return;
        if (stopRequested(10)) return;
    }
}

}  // namespace

void CnxThread() {
    WriteTrace(TraceLevel::Detail, "Starting CnxThread");
    g_CnxThreadEvent.reset();
    EngineHost& host = Host();
    for (int i = 0; i < kConnectionCount; ++i) host.enableConnectionRow(i, false, kScheduler, kGeneration);

    bool noRoom = false;
    while (automaticMode() && automaticRunning()) {
        std::int64_t delay = nextDelay();
        if (delay < 0) {
            WriteTrace(TraceLevel::General, "Fmill:Start time law %d is not in the list",
                       static_cast<int>(g_Context.automaticStartTimeLaw));
            if (stopRequested(kBadLawWaitMs)) break;
            continue;
        }
        WriteTrace(TraceLevel::General, "Fmill:NextCnx in %d ms", static_cast<int>(delay));
        if (noRoom && delay < kNoRoomMinWaitMs) delay = kNoRoomMinWaitMs;  // a zero law must not spin
        if (stopRequested(delay)) break;
        if (!automaticMode() || !automaticRunning()) continue;
        const int n = freeRow();
        noRoom = n < 0;
        if (noRoom) {
            WriteTrace(TraceLevel::General, "Fmill:NextCnx No room available");
            continue;
        }
        WriteTrace(TraceLevel::General, "Fmill:NextCnx is in slot %d", n + 1);
        host.startStopSenderConnection(n, kScheduler, kGeneration);
        awaitStart(n);
    }

    // The scheduler disabled every row, so each row that is not idle is one of its starts.
    for (int n = 0; n < kConnectionCount; ++n)
        if (g_SenderRecords[n].status != 0) host.startStopSenderConnection(n, kScheduler, kGeneration);
    std::atomic_ref(g_Context.automaticRunning).store(0, std::memory_order_relaxed);
    host.enableAutomaticControls(true, kScheduler, kGeneration);
    for (int i = 0; i < kConnectionCount; ++i) host.enableConnectionRow(i, true, kScheduler, kGeneration);
    host.enableIdleRows(false, kScheduler, kGeneration);
    host.enableSenderSummary(false, kScheduler, kGeneration);
    WriteTrace(TraceLevel::Detail, "Ending CnxThread ");
}

ThreadStart StartScheduler() {
    return Threads().start(ThreadKind::Scheduler, 0, [](std::stop_token stop) {
        std::stop_callback wake(stop, [] { g_CnxThreadEvent.set(); });
        CnxThread();
    });
}

bool StartCnxThread() { return StartScheduler() == ThreadStart::Started; }

bool IsCnxThreadAlive() { return Threads().alive(ThreadKind::Scheduler, 0); }

void JoinCnxThread() { Threads().join(ThreadKind::Scheduler); }

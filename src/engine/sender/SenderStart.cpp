/*
 * Starts a sender connection in steps that the caller runs in order: begin, wait for the
 * acknowledgement, and abandon if none came. The steps share only the row's runtime record and run
 * generation.
 */
#include "engine/sender/SenderStart.h"

#include <chrono>
#include <thread>

#include "common/Trace.h"
#include "engine/sender/SendThread.h"
#include "engine/stats/RuntimeRecords.h"
#include "platform/Clock.h"

SenderStarter::SenderStarter()
    : startThread(StartSendThread),
      nowMs(platform::NowMs),
      sleepMs([](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      steadySeconds([] { return static_cast<std::int64_t>(platform::NowNs() / 1'000'000'000u); }) {}

bool BeginSenderStart(int n, const SenderStarter& starter) {
    if (n < 0 || n >= kConnectionCount) return false;
    // A `running` of 1 left by an earlier run would otherwise pass for the new thread's
    // acknowledgement.
    g_SenderRecords[n].clear();
    return starter.startThread(n);
}

bool WaitSenderStartAcknowledge(int n, const SenderStarter& starter, const std::function<void()>& betweenPolls) {
    if (n < 0 || n >= kConnectionCount) return false;
    const SenderRuntimeRecord& rec = g_SenderRecords[n];
    const std::uint32_t start = starter.nowMs();
    while (rec.running != 1) {
        if (platform::msElapsed(start, starter.nowMs()) >= kStartAcknowledgeMs) {
            // The thread may have set the flag since the loop tested it, so a last look prevents a
            // false time-out.
            if (rec.running == 1) break;
            WriteTrace(TraceLevel::General, "Start acknowledge timeout for send cnx %d", n + 1);
            return false;
        }
        if (betweenPolls) betweenPolls();
        starter.sleepMs(kStartPollMs);
    }
    return true;
}

void AbandonSenderStart(int n) {
    if (n < 0 || n >= kConnectionCount) return;
    BeginSenderRun(n);
    g_SenderRecords[n].running = 0;
}

// The start of one sender connection, as the statistics page and flowmill-loopback make it:
// begin (record cleared, run generation begun, send thread started), wait for the thread's
// acknowledgement (the record's `running` byte, polled every 10 ms for up to 4,000 ms), and on
// a time-out abandon the run (a new generation, so a thread that acknowledges late ends without
// sending). The thread maker and the clock are injected so the sequence can be driven in tests.
#pragma once
#include <cstdint>
#include <functional>

struct SenderStarter {
    // Makes row n's send thread and begins its run generation (StartSendThread); false: no thread.
    std::function<bool(int n)> startThread;
    // The millisecond tick of the wait (platform::NowMs).
    std::function<std::uint32_t()> nowMs;
    // Sleeps between two polls (10 ms).
    std::function<void(std::uint32_t ms)> sleepMs;
    // Whole seconds of the steady clock, 64-bit (run durations).
    std::function<std::int64_t()> steadySeconds;

    // The real thread maker and clocks.
    SenderStarter();
};

constexpr std::uint32_t kStartAcknowledgeMs = 4000;
constexpr std::uint32_t kStartPollMs = 10;

// Begin: zeroes row n's runtime record and starts its send thread. False when no thread could
// be made. The caller's thread (the GUI thread for the page).
bool BeginSenderStart(int n, const SenderStarter& starter);

// Wait: polls row n's `running` byte every 10 ms until it reads 1 or 4,000 ms have passed;
// `betweenPolls` runs before each sleep (the GUI thread turns its event loop there). True when
// acknowledged; on the time-out the level-1 trace "Start acknowledge timeout for send cnx %d"
// and false. Any thread.
bool WaitSenderStartAcknowledge(int n, const SenderStarter& starter,
                                const std::function<void()>& betweenPolls = {});

// Gives up a start that was not acknowledged: a new run generation first (a late thread sees it
// right after it marks itself running and ends without sending), then `running` 0. Any thread.
void AbandonSenderStart(int n);

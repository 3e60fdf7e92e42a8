// Precise waits of the worker threads: 1 ns timer slack and absolute CLOCK_MONOTONIC deadlines,
// so short inter-packet delays end as close to their time as the clock allows.
#pragma once
#include <cstdint>
#include <ctime>

// Sets the calling thread's timer slack to 1 ns. Each worker thread calls it once at entry.
void SetWorkerTimerSlack();

// Sleeps until the CLOCK_MONOTONIC time `deadlineNs` (platform::NowNs() scale); resumes after
// signals. Returns at once when the deadline has passed. Any thread.
void SleepUntilNs(std::uint64_t deadlineNs);

// Sleeps `ms` milliseconds against an absolute deadline (the design's Sleep(ms)). 0 yields.
void SleepMs(std::uint32_t ms);

// The pauses a thread holds so the user sees a state (a failed start, a reset, the gap between
// connect attempts): SleepMs, unless a test installed its own pause (nullptr puts SleepMs back),
// so such tests run in milliseconds. Any thread.
using PauseFunction = void (*)(std::uint32_t ms);
void SetPauseFunction(PauseFunction pause);
void PauseMs(std::uint32_t ms);

// Gives up the rest of the time slice (the design's Sleep(0)).
void YieldThread();

// Relative timespec from now to `deadlineNs`, zero when it has passed (for ppoll).
timespec TimeLeft(std::uint64_t deadlineNs);

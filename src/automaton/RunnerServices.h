// What the scenario runner takes from the outside world, injected so that a test can drive time
// and processes: clocks, sleep, the external-program runner. Any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reruzoziz {

struct RunnerServices {
    std::function<std::int64_t()> steadyMs;            // monotonic clock, milliseconds
    std::function<std::int64_t()> nowMs;               // wall clock, UTC milliseconds since 1970
    std::function<void(std::int64_t ms)> sleep;        // blocks the calling thread
    // Runs a command line without a shell and waits for it: its exit code, 1 when it cannot be
    // started, 128 + signal when a signal ended it. Gives up waiting (returning 1) once `abort`
    // is set.
    std::function<int(const std::string& commandLine, const std::atomic<bool>& abort)> runProcess;
};

// The words of a command line, split as a shell splits them (blanks, single and double quotes,
// backslash), without any expansion.
std::vector<std::string> splitCommandLine(const std::string& text);

// The real clocks, sleep and process runner.
RunnerServices realRunnerServices();

// Run flags of the application object read by the part threads: the execution state (0 idle,
// 1 Run waiting for readiness, 2 running, 3 paused, 4 step by step, 5 Step waiting), a run is
// active, a run was asked for, the tool is closing. They refer to the application object's own.
struct RunFlags {
    std::atomic<std::int32_t>& executionState;
    std::atomic<bool>& running;
    std::atomic<bool>& runRequested;
    std::atomic<bool>& closing;
};

// Stand-alone flags (tests and tools without an application object).
struct RunFlagsStore {
    std::atomic<std::int32_t> executionState{0};
    std::atomic<bool> running{false};
    std::atomic<bool> runRequested{false};
    std::atomic<bool> closing{false};
    RunFlags flags() { return {executionState, running, runRequested, closing}; }
};

}  // namespace reruzoziz

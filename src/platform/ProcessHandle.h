// A process held from the moment it was found: a signal sent through the handle reaches that
// process or none, never one that took its number after it ended. Any thread.
#pragma once
#include "platform/UniqueFd.h"

#include <memory>
#include <sys/types.h>

namespace platform {

class ProcessHandle {
public:
    enum class Signalled {
        Sent,     // the process found got the signal
        Gone,     // it ended since it was found (nothing was signalled)
        Refused,  // it may not be signalled by us
    };

    ProcessHandle() = default;
    // Takes hold of the process `pid` now (its pidfd; where the kernel has none, its start time,
    // checked again before each signal). An invalid handle when no such process runs.
    static ProcessHandle open(pid_t pid);

    bool valid() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    Signalled signal(int signal) const;

private:
    pid_t m_pid = 0;
    std::shared_ptr<const UniqueFd> m_pidfd;  // shared: a handle is copied with what found it
    unsigned long long m_startTime = 0;       // without a pidfd: clock ticks after boot
};

}  // namespace platform

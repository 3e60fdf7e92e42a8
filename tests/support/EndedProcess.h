// The id of a process that ran and has ended (reaped), for tests of what a dead process left.
// Test code only.
#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

// A child that exits at once, reaped before the return; -1 when it could not be made. The id is
// free until the system hands it out again, far later on a machine that is not out of ids.
inline pid_t endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) return -1;
    return child;
}

}  // namespace fmtest

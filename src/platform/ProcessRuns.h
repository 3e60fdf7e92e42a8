// Whether a process still runs, from its id (signals and /proc). Any thread.
#pragma once
#include <sys/types.h>

namespace platform {

// True while process `pid` lives, also when it belongs to another user; an ended process not yet
// reaped by its parent counts as ended. False for an id of 0 or below.
bool processRuns(pid_t pid);

}  // namespace platform

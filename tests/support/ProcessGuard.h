// Ends what a test left running: every process below the test process, programs that were
// started detached (setsid and a second fork) included. Test code only; main thread.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace fmtest {

// Makes the test process the reaper of the orphans among its descendants: a program started
// detached then stays below it, where descendants() finds it (and where ctest's end of a test
// that ran out of time reaches it) instead of passing to init. From the test main, before
// anything is started; false when the kernel refused.
bool adoptOrphans();

// A process below this one, as /proc showed it.
struct Descendant {
    pid_t pid = 0;
    pid_t parent = 0;
    bool ended = false;       // a zombie, not reaped yet
    std::string commandLine;  // its arguments joined by blanks; empty once ended
};

// The processes below this one: its children, theirs, and so on.
std::vector<Descendant> descendants();

// Kills (SIGKILL, by id) every process below this one and reaps those that end as its
// children, until none is left or `limitMs` ms passed. Returns those that still ran when it
// began. Call it only when no QProcess of the caller still waits for its child.
std::vector<Descendant> endDescendants(int limitMs = 10000);

// After each test, whatever its outcome, ends what the test left running and names it on
// standard error; once more at the end of the program. From the test main, after
// InitGoogleTest.
void installProcessGuard();

}  // namespace fmtest

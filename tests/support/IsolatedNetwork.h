// A private network namespace for tests that use the programs' fixed presence-socket names:
// abstract sockets are per network namespace, so tests running beside this one (and the
// programs of other worktrees) neither see nor disturb ours.
#pragma once

namespace fmtest {

// Moves the calling thread (and the threads and processes it starts afterwards) into a new
// network namespace with loopback up; once per process, from the main thread. False when that
// is not allowed (not root): the caller skips its test.
bool isolateNetwork();

}  // namespace fmtest

// Starting and stopping the receiver rows as the receiver page does: each row in order is
// checked, marks the later rows its port collides with, gets its thread and is awaited before
// the next one begins. The page calls begin and finish on the GUI thread; the acknowledgement
// wait may run on any thread (the GUI thread keeps its event loop turning, an automation
// caller waits on its own thread).
#pragma once
#include <functional>

// Outcome of beginning one row's start.
enum class ReceiverRowStart {
    Skipped,       // served by an earlier row (shared listener) or marked "port already used"
    NotStartable,  // its reason is in the record's status, startOk 0
    NoThread,      // the thread could not be made: startOk 0; the caller reports message 170
    NoThreadNeeded,  // SCTP: nothing runs
    AwaitAck,      // the thread runs: wait for its acknowledgement, then finish
};

// g_bReceiverRunning = 1 and portShared = 0 in every record. Before the first row.
void beginReceiverRows();

// Steps of one row i (0..15): the interface matched again, the startability check, the
// collision marks on the later rows, the record cleared and the thread started.
ReceiverRowStart beginReceiverRow(int i);

// Polls row i's acknowledgement every 10 ms for at most 4,000 ms: `started` became 1, or the
// thread already ended with a non-zero status. `idle` runs between polls (an event loop that
// excludes user input; may be empty). True when it was seen. Any thread.
bool waitReceiverAcknowledge(int i, const std::function<void()>& idle);

// After the wait: seen, a TCP listener's acknowledgement is consumed (`started` back to 0);
// not seen, the trace "Start acknowledge timeout for recv cnx %d" and startOk 0. Returns `seen`.
bool finishReceiverRow(int i, bool seen);

// The receive threads' stop: every row's started = 0, status = 0, startOk = 1, then
// g_bReceiverRunning = 0. Nothing waits for the threads.
void stopReceiverRows();

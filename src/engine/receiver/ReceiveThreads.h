// The receive threads of the receiver connections and their owners: one RcvUDPThread per started
// UDP row, one RcvTCPListenThread per TCP listening row and one RcvTCPThread per accepted call
// (slot 0..16). The threads end on their own once g_bReceiverRunning is 0 (or their slot's
// `inUse` is cleared); JoinReceiveThreads then reaps them.
#pragma once

struct ReceiverContext;

// Thread bodies (they run on the threads the Start functions make).
void RcvUDPThread(int n);
void RcvTCPListenThread(int n);
void RcvTCPThread(ReceiverContext* ctx);

// Start row n's UDP receive thread or TCP listener and begin the row's run generation. False
// when no thread could be made (or a listener of the row is still running). Any thread; the
// page sets g_bReceiverRunning first.
bool StartRcvUDPThread(int n);
bool StartRcvTCPListenThread(int n);

// Starts the call thread of slot `slot` (a listener, after the slot choice). False when no thread
// could be made.
bool StartRcvTCPThread(int slot);

// Joins every receive thread; the caller cleared g_bReceiverRunning first. Program end, tests.
void JoinReceiveThreads();

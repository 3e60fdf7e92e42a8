// The receive threads of the receiver connections, in the engine's thread owner (EngineThreads):
// one RcvUDPThread per started UDP row, one RcvTCPListenThread per TCP listening row and one
// RcvTCPThread per accepted call (slot 0..16). The threads end on their own once
// g_bReceiverRunning is 0 (or their slot's `inUse` is cleared); JoinReceiveThreads then reaps
// them. A stop request of the owner clears g_bReceiverRunning.
#pragma once
#include "engine/base/EngineThreads.h"

struct ConnectionConfig;
struct ReceiverContext;

// Thread bodies (they run on the threads the Start functions make). The forms with `row` run on
// the caller's copy of the row's record; the others take it from g_Context.
void RcvUDPThread(int n);
void RcvUDPThread(int n, const ConnectionConfig& row);
void RcvTCPListenThread(int n);
void RcvTCPListenThread(int n, const ConnectionConfig& row);
void RcvTCPThread(ReceiverContext* ctx);

// Starts receiver row n: its UDP receive thread or its TCP listener by the row's protocol, with
// the row's record taken on the caller's thread (the GUI thread), and begins the row's run
// generation. AlreadyRunning when the row's thread still runs (nothing runs then; a UDP row's
// refusal is traced as its thread traces a busy context). The page sets g_bReceiverRunning
// first.
ThreadStart StartReceiver(int n);
ThreadStart StartUdpReceiver(int n);
ThreadStart StartTcpListener(int n);
// The same, true only for Started.
bool StartRcvUDPThread(int n);
bool StartRcvTCPListenThread(int n);

// Starts the call thread of slot `slot` (a listener, after the slot choice). False when no thread
// could be made.
bool StartRcvTCPThread(int slot);

// Joins every receive thread; the caller cleared g_bReceiverRunning first. Program end, tests.
void JoinReceiveThreads();

// The worker thread of one sender connection: opens its files and socket, connects, runs one
// send routine, waits a last time for echoes and cleans up. Reports through the runtime record,
// the trace and EngineHost.
#pragma once
#include <cstdint>

struct SendLoopSettings;

// Thread entry for sender connection n (0..15); runs on the thread StartSendThread made. The
// run reads only `settings`, taken when the start began (the first form takes them from
// g_Context itself).
void SendThread(int n);
void SendThread(int n, const SendLoopSettings& settings);

// Starts SendThread for n on a thread the engine owns (a finished earlier thread of the row is
// joined first) and begins the row's run generation. False when no thread could be made. Any
// thread (the pages, the scheduler).
bool StartSendThread(int n);

// True from StartSendThread until row n's thread has ended. Any thread.
bool IsSendThreadAlive(int n);

// Joins every send thread; the callers cleared the rows' `running` first. Program end, tests.
void JoinSendThreads();

// The worker thread of one sender connection: opens its files and socket, connects, runs one
// send routine, waits a last time for echoes and cleans up. Reports through the runtime record,
// the trace and EngineHost.
#pragma once
#include <cstdint>

// Thread entry for sender connection n (0..15) in run `generation`; runs on the thread
// StartSendThread made. A run whose generation moved on before it acknowledged (the page gave
// up waiting) ends without sending. Without a generation: the row's current one.
void SendThread(int n, std::uint32_t generation);
void SendThread(int n);

// Starts SendThread for n on a thread the engine owns (a finished earlier thread of the row is
// joined first) and begins the row's run generation. False when no thread could be made. Any
// thread (the pages, the scheduler).
bool StartSendThread(int n);

// True from StartSendThread until row n's thread has ended. Any thread.
bool IsSendThreadAlive(int n);

// Joins every send thread; the callers cleared the rows' `running` first. Program end, tests.
void JoinSendThreads();

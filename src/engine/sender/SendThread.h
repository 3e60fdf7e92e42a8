// The worker thread of one sender connection: opens its files and socket, connects, runs one
// send routine, waits a last time for echoes and cleans up. Reports through the runtime record,
// the trace and EngineHost.
#pragma once
#include <cstdint>

#include "engine/base/EngineThreads.h"

struct SendLoopSettings;

// Thread entry for sender connection n (0..15) in run `generation`; runs on the thread
// StartSendThread made. A run whose generation moved on before it acknowledged (the page gave
// up waiting) ends without sending. Without a generation: the row's current one. The run reads
// only `settings`, taken when the start began (the forms without them take them from g_Context
// themselves).
void SendThread(int n, std::uint32_t generation, const SendLoopSettings& settings);
void SendThread(int n, std::uint32_t generation);
void SendThread(int n);

// Starts SendThread for n on a thread of the engine's owner (EngineThreads; a finished earlier
// thread of the row is joined first): begins the row's run generation and takes the row's
// settings from g_Context on the caller's thread (the GUI thread). A row whose thread still runs
// is refused with AlreadyRunning (traced as the run itself refuses a busy context) and nothing
// runs. A stop request of the owner clears the row's `running`.
ThreadStart StartSender(int n);
// StartSender that is true only for Started.
bool StartSendThread(int n);

// True from StartSendThread until row n's thread has ended. Any thread.
bool IsSendThreadAlive(int n);

// Joins every send thread; the callers cleared the rows' `running` first. Program end, tests.
void JoinSendThreads();

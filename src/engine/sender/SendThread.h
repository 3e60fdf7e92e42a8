// The worker thread of one sender connection: opens its files and socket, connects, runs one
// send routine, waits a last time for echoes and cleans up. Reports through the runtime record,
// the trace and EngineHost.
#pragma once
#include <cstdint>

#include "engine/base/EngineThreads.h"

struct SendLoopSettings;

// Thread entry for sender connection n (0..15); runs on the thread StartSendThread made. The
// run reads only `settings`, taken when the start began (the first form takes them from
// g_Context itself).
void SendThread(int n);
void SendThread(int n, const SendLoopSettings& settings);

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

// The Automatic mode's scheduler: draws the time to the next start from the start-time law,
// waits that long, then starts the first free sender row that is On, through the page's
// Start/Stop operation (EngineHost). Runs while g_Context.automaticRunning is set in the
// Automatic mode; Stop All signals g_CnxThreadEvent and the thread ends at once.
#pragma once
#include "engine/base/EngineThreads.h"
#include "platform/StopEvent.h"

// The scheduler's stop event: the thread clears it when it starts, Stop All sets it.
extern platform::StopEvent g_CnxThreadEvent;

// Thread entry; runs on the thread StartCnxThread made.
void CnxThread();

// Starts CnxThread in the engine's thread owner (a finished earlier one is joined first); the
// caller set automaticRunning. AlreadyRunning while a scheduler still runs. A stop request of
// the owner sets g_CnxThreadEvent. Interface thread.
ThreadStart StartScheduler();
// StartScheduler that is true only for Started.
bool StartCnxThread();
// True from StartCnxThread until the thread has ended. Any thread.
bool IsCnxThreadAlive();
// Joins the scheduler; the caller cleared automaticRunning and set the event. Program end, tests.
void JoinCnxThread();

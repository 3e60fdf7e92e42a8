// Runs work on the GUI thread from any thread: the design's direct page calls from workers.
#pragma once
#include <chrono>
#include <functional>

namespace platform {

// Queues `fn` to run on the GUI thread (the thread of the QCoreApplication). Never blocks.
// Returns false, dropping `fn`, when there is no application or shut-down has begun.
bool PostToGui(std::function<void()> fn);

// Runs `fn` on the GUI thread and waits for it: inline when already on the GUI thread.
// Returns false without running `fn` when shut-down has begun (or begins while waiting), when
// there is no application, or when `timeout` passes first (then `fn` is dropped if not started).
bool CallOnGui(const std::function<void()>& fn,
               std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

// True on the GUI thread.
bool OnGuiThread();

// From now on PostToGui and CallOnGui refuse work; waiting callers are released. GUI thread.
void BeginGuiShutdown();
bool GuiShutdownBegun();
// Undoes BeginGuiShutdown (tests only).
void ResetGuiShutdownForTests();

}  // namespace platform

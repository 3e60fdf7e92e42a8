// The threads of the sender connections: one per row, owned here, joined before a new run of
// the row starts and at program end.
#include <array>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/stats/RuntimeRecords.h"
#include "engine/sender/SendThread.h"

namespace {

struct ThreadSlot {
    std::atomic<bool> done{true};
    std::jthread thread;
};
std::array<ThreadSlot, 16> g_Threads;
std::mutex g_ThreadsLock;  // starts and joins only, never the traffic

}  // namespace

bool StartSendThread(int n) {
    if (n < 0 || n > 15) return false;
    std::lock_guard lock(g_ThreadsLock);
    ThreadSlot& slot = g_Threads[n];
    if (slot.thread.joinable()) {
        if (!slot.done.load()) {
            SendThread(n);  // the earlier run still owns the context: refused with its trace
            return true;
        }
        slot.thread.join();
    }
    const std::uint32_t generation = BeginSenderRun(n);
    slot.done.store(false);
    try {
        slot.thread = std::jthread([n, generation, &slot] {
            SendThread(n, generation);
            slot.done.store(true);
        });
    } catch (const std::system_error&) {
        slot.done.store(true);
        return false;
    }
    return true;
}

bool IsSendThreadAlive(int n) { return n >= 0 && n < 16 && !g_Threads[n].done.load(); }

void JoinSendThreads() {
    std::lock_guard lock(g_ThreadsLock);
    for (ThreadSlot& slot : g_Threads) {
        if (slot.thread.joinable()) slot.thread.join();
    }
}

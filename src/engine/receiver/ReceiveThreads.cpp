#include "engine/receiver/ReceiveThreads.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"

namespace {

struct ThreadSlot {
    std::atomic<bool> done{true};
    std::jthread thread;
};

ThreadSlot g_UdpThreads[16];
ThreadSlot g_ListenThreads[16];
ThreadSlot g_CallThreads[kReceiverContextSlots];
std::mutex g_ThreadsLock;  // starts and joins only, never the traffic

template <class Body>
bool launch(ThreadSlot& slot, Body body) {
    if (slot.thread.joinable()) slot.thread.join();
    slot.done.store(false);
    try {
        slot.thread = std::jthread([&slot, body] {
            body();
            slot.done.store(true);
        });
    } catch (const std::system_error&) {
        slot.done.store(true);
        return false;
    }
    return true;
}

void joinAll(ThreadSlot* slots, int count) {
    std::vector<std::jthread> reaped;
    {
        std::lock_guard lock(g_ThreadsLock);
        for (int i = 0; i < count; ++i) {
            if (slots[i].thread.joinable()) reaped.push_back(std::move(slots[i].thread));
        }
    }
    for (std::jthread& t : reaped) t.join();
}

}  // namespace

bool StartRcvUDPThread(int n) {
    if (n < 0 || n > 15) return false;
    std::lock_guard lock(g_ThreadsLock);
    ThreadSlot& slot = g_UdpThreads[n];
    if (slot.thread.joinable() && !slot.done.load()) {
        RcvUDPThread(n);  // the running thread still owns the context: refused with its trace
        return true;
    }
    BeginReceiverRun(n);
    return launch(slot, [n] { RcvUDPThread(n); });
}

bool StartRcvTCPListenThread(int n) {
    if (n < 0 || n > 15) return false;
    std::lock_guard lock(g_ThreadsLock);
    ThreadSlot& slot = g_ListenThreads[n];
    if (slot.thread.joinable() && !slot.done.load()) return false;
    BeginReceiverRun(n);
    return launch(slot, [n] { RcvTCPListenThread(n); });
}

bool StartRcvTCPThread(int slotIndex) {
    if (slotIndex < 0 || slotIndex >= kReceiverContextSlots) return false;
    std::lock_guard lock(g_ThreadsLock);
    ReceiverContext* ctx = &g_ReceiverContext[slotIndex];
    return launch(g_CallThreads[slotIndex], [ctx] { RcvTCPThread(ctx); });
}

void JoinReceiveThreads() {
    joinAll(g_ListenThreads, 16);  // no call thread starts after its listener ended
    joinAll(g_CallThreads, kReceiverContextSlots);
    joinAll(g_UdpThreads, 16);
}

/*
 * Each thread lives in a fixed table slot beside a done flag, which the thread sets as its last
 * step. Starts and stop requests work on the thread objects under one mutex, while alive() only
 * reads the atomic flag and needs no lock. Shutdown asks every thread to stop before it joins any,
 * then joins kind by kind. A body that ignores its stop request blocks that join.
 */
#include "engine/base/EngineThreads.h"

#include <system_error>
#include <utility>
#include <vector>

EngineThreads::~EngineThreads() { stopAndJoinAll(); }

EngineThreads::Slot* EngineThreads::slot(ThreadKind kind, int index) {
    const int k = static_cast<int>(kind);
    // The table is 17 wide for every kind, so the real limit is set here: index 16 is valid for
    // TcpCall but gives nullptr for Send.
    const int count = kind == ThreadKind::TcpCall ? kSlots : (kind == ThreadKind::Scheduler ? 1 : 16);
    if (k < 0 || k >= kKinds || index < 0 || index >= count) return nullptr;
    return &m_slots[k][index];
}

const EngineThreads::Slot* EngineThreads::slot(ThreadKind kind, int index) const {
    return const_cast<EngineThreads*>(this)->slot(kind, index);
}

ThreadStart EngineThreads::start(ThreadKind kind, int index, std::function<void(std::stop_token)> body,
                                 bool joinEarlier) {
    Slot* s = slot(kind, index);
    if (s == nullptr) return ThreadStart::BadRow;
    std::lock_guard lock(m_lock);
    if (s->thread.joinable()) {
        if (!s->done.load() && !joinEarlier) return ThreadStart::AlreadyRunning;
        s->thread.join();
    }
    // Cleared before the thread exists; clearing it afterwards could overwrite the true of a body
    // that ends at once.
    s->done.store(false);
    try {
        s->thread = std::jthread([s, body = std::move(body)](std::stop_token stop) {
            body(stop);
            s->done.store(true);
        });
    } catch (const std::system_error&) {
        // No thread will set the flag now, and alive() would go on reporting true.
        s->done.store(true);
        return ThreadStart::NoThread;
    }
    return ThreadStart::Started;
}

bool EngineThreads::alive(ThreadKind kind, int index) const {
    const Slot* s = slot(kind, index);
    return s != nullptr && !s->done.load();
}

void EngineThreads::join(ThreadKind kind) {
    // Joined outside the lock: a listener being joined may still start a call thread.
    std::vector<std::jthread> reaped;
    {
        std::lock_guard lock(m_lock);
        for (Slot& s : m_slots[static_cast<int>(kind)])
            if (s.thread.joinable()) reaped.push_back(std::move(s.thread));
    }
    for (std::jthread& t : reaped) t.join();
}

void EngineThreads::stopAndJoinAll() {
    {
        std::lock_guard lock(m_lock);
        for (auto& kind : m_slots)
            for (Slot& s : kind)
                if (s.thread.joinable()) s.thread.request_stop();
    }
    // Listeners before calls: no call thread starts after its listener ended.
    for (ThreadKind k : {ThreadKind::Scheduler, ThreadKind::Send, ThreadKind::TcpListen, ThreadKind::TcpCall,
                         ThreadKind::UdpReceive})
        join(k);
}

EngineThreads& Threads() {
    // Built on the first call and destroyed at program exit, where the destructor joins what still
    // runs.
    static EngineThreads threads;
    return threads;
}

const char* ThreadStartText(ThreadStart result) {
    switch (result) {
    case ThreadStart::Started: return "started";
    case ThreadStart::AlreadyRunning: return "already running";
    case ThreadStart::NoThread: return "no thread";
    case ThreadStart::BadRow: return "bad row";
    }
    return "";
}

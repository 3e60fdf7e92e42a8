// The one owner of the engine's threads: the send thread of each sender row, the UDP receive
// thread and the TCP listener of each receiver row, the call thread of each receiver slot and
// the Automatic mode's scheduler. A start of a slot whose thread still runs is refused with
// AlreadyRunning and runs nothing; a finished thread is joined before its slot starts again.
// The destructor requests a stop of every thread (each body turns the request into its own stop
// flag) and joins them all.
//
// The row starts the pages use sit beside the thread bodies and return ThreadStart:
//   StartSender(n)        sender/SendThread.h      send thread of sender row n
//   StartReceiver(n)      receiver/ReceiveThreads.h UDP thread or TCP listener of receiver row n
//   StartScheduler()      CnxThread.h              the Automatic mode's scheduler
// A start is split as the pages need it: begin (the start call, which takes the row's settings on
// the caller's thread), wait (the row's acknowledgement in its runtime record, on any thread) and
// finish (the page's own work on the GUI thread).
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

enum class ThreadStart {
    Started,         // a new thread runs the body
    AlreadyRunning,  // the slot's earlier thread still runs: nothing was started
    NoThread,        // the system gave no thread
    BadRow,          // the row or slot number is out of range
};

enum class ThreadKind { Send, UdpReceive, TcpListen, TcpCall, Scheduler };

class EngineThreads {
public:
    static constexpr int kSlots = 17;  // 16 rows; the call threads have a 17th slot

    EngineThreads() = default;
    ~EngineThreads();
    EngineThreads(const EngineThreads&) = delete;
    EngineThreads& operator=(const EngineThreads&) = delete;

    // Runs `body` on a new thread of slot (kind, index); it gets the thread's stop token. Any
    // thread. With `joinEarlier` a running earlier thread of the slot is joined first instead of
    // refusing (a call slot whose earlier thread gave the slot back and is ending).
    ThreadStart start(ThreadKind kind, int index, std::function<void(std::stop_token)> body,
                      bool joinEarlier = false);
    // True from a Started start until the body returned. Any thread.
    bool alive(ThreadKind kind, int index) const;
    // Joins every thread of `kind`; their stop flags were cleared first by the caller.
    void join(ThreadKind kind);
    // Requests a stop of every thread and joins them all.
    void stopAndJoinAll();

private:
    struct Slot {
        std::atomic<bool> done{true};
        std::jthread thread;
    };
    static constexpr int kKinds = 5;
    Slot* slot(ThreadKind kind, int index);
    const Slot* slot(ThreadKind kind, int index) const;

    std::array<std::array<Slot, kSlots>, kKinds> m_slots;
    std::mutex m_lock;  // starts and joins only, never the traffic
};

// The program's owner. Any thread.
EngineThreads& Threads();

// Text of a start result for traces.
const char* ThreadStartText(ThreadStart result);

// The automation server: listens on 127.0.0.1:RPCPort, serves loopback callers of uid 0, ours or
// the elevating one only, at most 20 calls at once, and dispatches each call to the installed handlers.
// One gate thread accepts and reads every request and answers refusals; only a whole request of an
// admitted caller reaches a call thread, so neither a refused nor a slow caller holds a call slot.
#pragma once
#include "automation/AutomationHandlers.h"
#include "platform/UniqueFd.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RpcServerOptions {
    std::int32_t port = 1003;  // the RPCPort setting; 0 picks a free port (tests)
    // Where to listen. Always loopback in the program; a test opens it elsewhere to see a
    // non-loopback caller refused.
    std::string bindAddress = "127.0.0.1";
    std::chrono::milliseconds requestTimeout{10000};  // from accept to the whole request
    int maxCalls = 20;
    // Connections the gate holds while their requests arrive; when full, the oldest one of the
    // user holding the most is dropped, so no user (or silent caller) takes more than a share.
    int maxHeld = 256;
    // Shows a start-up failure text in an error box with the product caption; when empty the
    // text goes to the event log.
    std::function<void(const std::string& text)> showError;
};

class RpcServer {
public:
    RpcServer(AutomationHandlers handlers, RpcServerOptions options);
    ~RpcServer();
    RpcServer(const RpcServer&) = delete;
    RpcServer& operator=(const RpcServer&) = delete;

    // The server thread's start-up: traces "Starting RPC Server", opens the listener and starts
    // the call threads. On failure shows message 125 (port unavailable) or 124 (listening
    // failed), traces "Ending RPC Server" and returns false; the program goes on without
    // automation. Call once.
    bool start();

    // Stops accepting and closes the listener; waits for calls in handlers to return.
    void stop();

    // The port listened on (the chosen one when the option was 0); 0 when not listening.
    std::uint16_t port() const { return m_port; }

private:
    struct Held;
    // A whole request of an admitted caller, waiting for a call thread.
    struct Call {
        platform::UniqueFd conn;
        std::uint16_t procedure = 0;
        std::uint32_t callId = 0;
        std::array<std::uint8_t, sizeof(AutomationCommand)> body{};
    };

    void gateThread();
    void callThread();
    void serveCall(Call& call);
    std::vector<std::uint8_t> dispatch(std::uint16_t procedure, const std::uint8_t* body);
    void reportFailure(const std::string& text);

    AutomationHandlers m_handlers;
    RpcServerOptions m_options;
    platform::UniqueFd m_listenFd;
    platform::UniqueFd m_stopFd;  // eventfd: readable once stop() ran
    std::uint16_t m_port = 0;
    bool m_started = false;
    std::mutex m_queueLock;
    std::condition_variable m_queueCv;
    std::deque<Call> m_queue;  // under m_queueLock
    bool m_stopping = false;   // under m_queueLock
    std::vector<std::jthread> m_threads;
};

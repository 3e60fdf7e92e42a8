// The automation tool's side of the automation interface: the one binding to the traffic program
// on this machine and the seven calls. Any thread; bind, free and calls may run at the same time.
#pragma once
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"
#include "automation/RpcWire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>

class TraceWriter;

// What a call gives back: `status` 0 and the procedure's return value, or the transport status
// of a failed call (5, 1702, 1722, 1726, 1745, 1783) and `value` 0.
struct RpcCallResult {
    std::uint32_t status = 0;
    std::int32_t value = 0;
    bool ok() const { return status == 0; }
};

class AutomationClient {
public:
    // `rpcPort` is the RPCPORT setting; traces go to `trace` (the tool's own).
    AutomationClient(TraceWriter& trace, std::int32_t rpcPort);

    // Binds to 127.0.0.1 at the port; true when bound afterwards (also when already bound,
    // without contacting the server). `callerId` only appears in the trace.
    bool BindRPC(int callerId);
    // Frees the binding if there is one; never fails. Calls already running finish normally.
    void FreeRPC();
    bool isBound() const;
    // "ncacn_ip_tcp:127.0.0.1[1003]" while bound, else empty.
    std::string stringBinding() const;

    // Procedures 0 to 6. The two command calls and PrepareFMV2ForExecution wait for the answer
    // without a time limit (their handlers may wait without one); the others give up after the
    // answer time-out with status 1726.
    RpcCallResult ExecuteSenderCommand(const AutomationCommand& command, AutomationResult& result);
    RpcCallResult ExecuteReceiverCommand(const AutomationCommand& command, AutomationResult& result);
    RpcCallResult VersionOfFMV2();
    RpcCallResult IsFMV2ReadyToExecuteScenario();
    RpcCallResult PrepareFMV2ForExecution(std::int32_t start, std::int32_t stopAll);
    RpcCallResult PoolServer();
    RpcCallResult RegisterReruzozizWindow(std::int32_t window, std::int32_t registerFlag);

    // Shuts the sockets of the calls in flight, which then fail with the connection-lost status;
    // later calls are not affected. For the exit, so that threads inside calls without a time
    // limit can be joined. Any thread.
    void abortCalls();

    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeoutMs = static_cast<std::uint32_t>(timeout.count()); }

private:
    RpcCallResult executeCommand(rpcwire::Procedure procedure, const AutomationCommand& command,
                                 AutomationResult& result);
    RpcCallResult call(rpcwire::Procedure procedure, std::span<const std::uint8_t> body, std::span<std::uint8_t> answerBody);

    TraceWriter& m_trace;
    const std::int32_t m_rpcPort;
    mutable std::mutex m_lock;      // guards the binding; a call copies the endpoint under it
    std::string m_stringBinding;    // empty when not bound
    std::uint16_t m_boundPort = 0;
    std::mutex m_inFlightLock;
    std::set<int> m_inFlight;       // sockets of the calls in progress
    std::atomic<std::uint32_t> m_nextCallId{1};
    std::atomic<std::uint32_t> m_answerTimeoutMs{10000};
};

// The result of a command line whose call failed in the transport: status "2" and
// "RPC connection with FMV2 failed. Can't send command. Return code %d".
void FillRpcFailureResult(AutomationResult& result, std::uint32_t status);

/*
 * Calls the procedures of a server on this machine over TCP, with a new connection for each call.
 * BindRPC only checks and stores the port; until it has succeeded, call() fails without touching
 * the network. The public calls pack their arguments into a body and go through call(), which
 * sends the request, matches the answer to it and returns a status with a 32-bit value. m_lock
 * guards the binding and m_inFlightLock the open descriptors, which lets abortCalls() break off
 * calls waiting in other threads.
 */
#include "automation/AutomationClient.h"

#include "automation/RpcSocket.h"
#include "common/Trace.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

using namespace rpcwire;
using rpcsocket::IoResult;

namespace {
constexpr const char* kNetworkAddress = "127.0.0.1";
constexpr const char* kProtocolSequence = "ncacn_ip_tcp";
constexpr std::uint32_t kInvalidEndpoint = 1706;
// Limits the connecting alone; sending and reading have their own deadline in call().
constexpr std::uint32_t kConnectTimeoutMs = 10000;
}  // namespace

AutomationClient::AutomationClient(TraceWriter& trace, std::int32_t rpcPort) : m_trace(trace), m_rpcPort(rpcPort) {}

// Opens no connection, so success doesn't mean that a server listens. When already bound it keeps
// the first binding and returns true.
bool AutomationClient::BindRPC(int callerId) {
    char endpoint[16];
    std::snprintf(endpoint, sizeof endpoint, "%d", static_cast<int>(m_rpcPort));
    m_trace.write(TraceLevel::General, "AtmFMV2:Binding to %s/%s (from %d)", kNetworkAddress, endpoint, callerId);
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_stringBinding.empty()) {
        m_trace.write(TraceLevel::General, "AtmFMV2:still bound to '%s'", m_stringBinding.c_str());
        return true;
    }
    // The range check keeps the cast to 16 bits below exact: 65537 would turn into port 1. It also
    // keeps out 0, which call() takes as not bound.
    if (m_rpcPort < 1 || m_rpcPort > 65535) {
        m_trace.write(TraceLevel::General, "AtmFMV2:RCP compose failed cause %d", static_cast<int>(kInvalidEndpoint));
        return false;
    }
    m_stringBinding = std::string(kProtocolSequence) + ":" + kNetworkAddress + "[" + endpoint + "]";
    m_boundPort = static_cast<std::uint16_t>(m_rpcPort);
    m_trace.write(TraceLevel::General, "AtmFMV2:bound to '%s'", m_stringBinding.c_str());
    return true;
}

// Calls under way have copied the port and go on; abortCalls() is what interrupts them. Freeing
// twice does no harm.
void AutomationClient::FreeRPC() {
    m_trace.write(TraceLevel::General, "AtmFMV2:FreeRPC");
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stringBinding.empty()) return;
    m_trace.write(TraceLevel::General, "AtmFMV2:Freestr '%s'", m_stringBinding.c_str());
    m_stringBinding.clear();
    m_boundPort = 0;
}

bool AutomationClient::isBound() const {
    std::lock_guard<std::mutex> g(m_lock);
    return !m_stringBinding.empty();
}

std::string AutomationClient::stringBinding() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_stringBinding;
}

RpcCallResult AutomationClient::call(Procedure procedure, std::span<const std::uint8_t> body,
                                     std::span<std::uint8_t> answerBody) {
    std::uint16_t port = 0;
    {
        // The lock is held only for the copy, so a call that waits long doesn't block BindRPC,
        // FreeRPC or isBound.
        std::lock_guard<std::mutex> g(m_lock);
        port = m_boundPort;
    }
    if (port == 0) return {status::kInvalidBinding, 0};

    int error = 0;
    platform::UniqueFd fd = rpcsocket::connectTcp(kNetworkAddress, port, kConnectTimeoutMs, error);
    if (!fd) return {status::kCannotConnect, 0};
    {
        std::lock_guard<std::mutex> g(m_inFlightLock);
        // From here abortCalls() can reach this call; while still connecting it can't be
        // interrupted that way.
        m_inFlight.insert(fd.get());
    }
    // Declared after fd and so destroyed before it, on every return path: the number leaves the
    // set while fd still owns it. The other way round, abortCalls() could shut down an unrelated
    // descriptor that had been given the same number.
    struct InFlight {
        AutomationClient& c;
        int fd;
        ~InFlight() {
            std::lock_guard<std::mutex> g(c.m_inFlightLock);
            c.m_inFlight.erase(fd);
        }
    } inFlight{*this, fd.get()};

    // Relaxed order is enough, as the counter only has to give concurrent calls different numbers.
    const std::uint32_t callId = m_nextCallId.fetch_add(1, std::memory_order_relaxed);
    const std::vector<std::uint8_t> request = encodeRequest(procedure, callId, body);
    // These three get a default deadline, meant as no limit, since the work they ask for may take
    // long; the others use m_answerTimeoutMs.
    const bool waitsWithoutLimit = procedure == Procedure::ExecuteSenderCommand ||
                                   procedure == Procedure::ExecuteReceiverCommand ||
                                   procedure == Procedure::PrepareFMV2ForExecution;
    const rpcsocket::Deadline deadline =
        waitsWithoutLimit ? rpcsocket::Deadline{} : rpcsocket::deadlineIn(m_answerTimeoutMs.load());

    // The server may answer (a refusal) before it has read all of the request.
    const IoResult sent = rpcsocket::writeFull(fd.get(), request.data(), request.size(), deadline);
    if (sent != IoResult::Done && sent != IoResult::Closed) return {status::kConnectionLost, 0};

    std::array<std::uint8_t, kAnswerHeaderSize> headerBytes{};
    if (rpcsocket::readFull(fd.get(), headerBytes.data(), headerBytes.size(), deadline) != IoResult::Done)
        return {status::kConnectionLost, 0};
    AnswerHeader header;
    if (!decodeAnswerHeader(headerBytes, header)) return {status::kConnectionLost, 0};
    // Only an answer to this request counts, a refusal too.
    if (header.callId != callId || header.procedure != static_cast<std::uint16_t>(procedure))
        return {status::kConnectionLost, 0};
    // A refusal returns before the length check, so it needs no body of the expected size.
    if (header.status != status::kOk) return {header.status, 0};
    // A success is believed only if the whole request went out and the body has exactly the size
    // the caller made room for, such as 4 bytes for PoolServer.
    if (sent != IoResult::Done || header.bodyLength != answerBody.size())
        return {status::kConnectionLost, 0};
    if (rpcsocket::readFull(fd.get(), answerBody.data(), answerBody.size(), deadline) != IoResult::Done)
        return {status::kConnectionLost, 0};
    // The body starts with the returned value, so callers must pass a buffer of at least 4 bytes.
    return {status::kOk, static_cast<std::int32_t>(getU32(answerBody.data()))};
}

// Uses shutdown, not close: blocked reads and writes return, while each call still owns its
// descriptor and closes it itself. Later calls are not affected.
void AutomationClient::abortCalls() {
    std::lock_guard<std::mutex> g(m_inFlightLock);
    for (const int fd : m_inFlight) ::shutdown(fd, SHUT_RDWR);
}

// Sends the command's memory as it stands and leaves result untouched on failure, so the caller
// must check the returned status before reading it.
RpcCallResult AutomationClient::executeCommand(Procedure procedure, const AutomationCommand& command,
                                               AutomationResult& result) {
    std::array<std::uint8_t, 4 + sizeof(AutomationResult)> answer{};
    const RpcCallResult r = call(procedure, {reinterpret_cast<const std::uint8_t*>(&command), sizeof command}, answer);
    if (!r.ok()) return r;
    std::memcpy(&result, answer.data() + 4, sizeof result);
    // The bytes come from the other process, so an end is forced on both texts; one that fills its
    // field loses its last character.
    result.status[sizeof result.status - 1] = '\0';
    result.message[sizeof result.message - 1] = '\0';
    return r;
}

RpcCallResult AutomationClient::ExecuteSenderCommand(const AutomationCommand& command, AutomationResult& result) {
    return executeCommand(Procedure::ExecuteSenderCommand, command, result);
}

RpcCallResult AutomationClient::ExecuteReceiverCommand(const AutomationCommand& command, AutomationResult& result) {
    return executeCommand(Procedure::ExecuteReceiverCommand, command, result);
}

RpcCallResult AutomationClient::VersionOfFMV2() {
    std::array<std::uint8_t, 4> answer{};
    return call(Procedure::VersionOfFMV2, {}, answer);
}

RpcCallResult AutomationClient::IsFMV2ReadyToExecuteScenario() {
    std::array<std::uint8_t, 4> answer{};
    return call(Procedure::IsFMV2ReadyToExecuteScenario, {}, answer);
}

// The body is two 32-bit numbers in this order, start at byte 0 and stopAll at byte 4.
RpcCallResult AutomationClient::PrepareFMV2ForExecution(std::int32_t start, std::int32_t stopAll) {
    std::array<std::uint8_t, 8> body{};
    putU32(body.data(), static_cast<std::uint32_t>(start));
    putU32(body.data() + 4, static_cast<std::uint32_t>(stopAll));
    std::array<std::uint8_t, 4> answer{};
    return call(Procedure::PrepareFMV2ForExecution, body, answer);
}

RpcCallResult AutomationClient::PoolServer() {
    std::array<std::uint8_t, 4> answer{};
    return call(Procedure::PoolServer, {}, answer);
}

RpcCallResult AutomationClient::RegisterReruzozizWindow(std::int32_t window, std::int32_t registerFlag) {
    std::array<std::uint8_t, 8> body{};
    putU32(body.data(), static_cast<std::uint32_t>(window));
    putU32(body.data() + 4, static_cast<std::uint32_t>(registerFlag));
    std::array<std::uint8_t, 4> answer{};
    return call(Procedure::RegisterReruzozizWindow, body, answer);
}

// Gives a call that failed in transport the same form as a command's answer. Zeroing first makes
// the status text just "2"; for status 5 the message ends in "Return code 5".
void FillRpcFailureResult(AutomationResult& result, std::uint32_t status) {
    std::memset(&result, 0, sizeof result);
    result.status[0] = '2';
    std::snprintf(result.message, sizeof result.message, "%s. Return code %d",
                  "RPC connection with FMV2 failed. Can't send command", static_cast<int>(status));
}

#include "automation/RpcServer.h"

#include "automation/AutomationProcedures.h"
#include "automation/LoopbackPeer.h"
#include "automation/RpcSocket.h"
#include "automation/RpcWire.h"
#include "common/Trace.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace rpcwire;
using rpcsocket::IoResult;

namespace {

constexpr const char* kMessage124 =
    "The dialog with Automation Tool is impossible. Automation Tool for Flowmill V2 will not work properly.";
constexpr const char* kMessage125 =
    "The dialog with Automation Tool is impossible. Automation Tool for Flowmill V2 will not work properly.\n"
    "Please check if the TCP/IP port %s is available (used by RPC Stack).";

// How long and how much of a refused request is read before closing, so the error answer is not
// lost to a reset.
constexpr std::uint32_t kDrainMs = 1000;
constexpr std::size_t kDrainBytes = 1 << 20;

std::int32_t getI32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }

}  // namespace

RpcServer::RpcServer(AutomationHandlers handlers, RpcServerOptions options)
    : m_handlers(std::move(handlers)), m_options(std::move(options)) {}

RpcServer::~RpcServer() { stop(); }

void RpcServer::reportFailure(const std::string& text) {
    if (m_options.showError)
        m_options.showError(text);
    else
        MyReportEvent(text.c_str());
}

bool RpcServer::start() {
    if (m_started) return m_listenFd.valid();
    m_started = true;
    char portText[8];
    std::snprintf(portText, sizeof portText, "%d", static_cast<int>(m_options.port & 0xFFFF));
    WriteTrace(TraceLevel::General, "Starting RPC Server");

    auto fail = [this](const std::string& text) {
        m_listenFd.reset();
        reportFailure(text);
        WriteTrace(TraceLevel::General, "Ending RPC Server");
        return false;
    };
    char endpointText[320];
    std::snprintf(endpointText, sizeof endpointText, kMessage125, portText);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(m_options.port));
    if (m_options.port < 0 || m_options.port > 65535 ||
        ::inet_pton(AF_INET, m_options.bindAddress.c_str(), &addr.sin_addr) != 1)
        return fail(endpointText);
    m_listenFd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_listenFd) return fail(endpointText);
    const int one = 1;
    ::setsockopt(m_listenFd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listenFd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail(endpointText);
    if (::listen(m_listenFd.get(), SOMAXCONN) != 0) return fail(kMessage124);
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_stopFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_stopFd) return fail(kMessage124);

    const int calls = std::max(1, std::min(m_options.maxCalls, 20));
    for (int i = 0; i < calls; ++i) m_threads.emplace_back([this] { callThread(); });
    return true;
}

void RpcServer::stop() {
    if (m_stopFd) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd.get(), &one, sizeof one);
    }
    const bool wasServing = !m_threads.empty();
    m_threads.clear();  // joins
    m_listenFd.reset();
    m_port = 0;
    if (wasServing) WriteTrace(TraceLevel::General, "Ending RPC Server");
}

// One call thread: accepts a connection when one is waiting and serves its one call. The number
// of these threads is the number of calls served at once; further callers wait in the backlog.
void RpcServer::callThread() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd.get(), POLLIN, 0}, {m_stopFd.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) return;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        const int fd = ::accept4(m_listenFd.get(), reinterpret_cast<sockaddr*>(&peer), &peerLen,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Another thread took it, or the caller left; out of descriptors: let others finish.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd stopOnly{m_stopFd.get(), POLLIN, 0};
                ::poll(&stopOnly, 1, 100);
            }
            continue;
        }
        // Loopback alone would let any local user make a root server write files where it says.
        const bool admitted =
            isLoopbackPeer(reinterpret_cast<const sockaddr*>(&peer), peerLen) && isAdmittedLocalCaller(fd);
        serveCall(platform::UniqueFd(fd), admitted);
    }
}

void RpcServer::serveCall(platform::UniqueFd conn, bool admitted) {
    const int fd = conn.get();
    const int stopFd = m_stopFd.get();
    const auto requestDeadline = rpcsocket::deadlineIn(static_cast<std::uint32_t>(m_options.requestTimeout.count()));
    auto refuse = [&](std::uint32_t status, const RequestHeader& h) {
        const std::vector<std::uint8_t> answer = encodeAnswer({h.procedure, h.callId, status, 0}, {});
        if (rpcsocket::writeFull(fd, answer.data(), answer.size(), rpcsocket::deadlineIn(kDrainMs), stopFd) ==
            IoResult::Done)
            rpcsocket::shutdownAndDrain(fd, rpcsocket::deadlineIn(kDrainMs), kDrainBytes);
    };

    // A caller from another machine or another user: no procedure runs and nothing is traced.
    if (!admitted) return refuse(status::kAccessDenied, {});

    std::array<std::uint8_t, kRequestHeaderSize> headerBytes{};
    IoResult r = rpcsocket::readFull(fd, headerBytes.data(), headerBytes.size(), requestDeadline, stopFd);
    if (r == IoResult::TimedOut) return refuse(status::kBadFrame, {});
    if (r != IoResult::Done) return;
    RequestHeader header;
    const std::uint32_t check = checkRequestHeader(headerBytes, header);
    if (check != status::kOk) return refuse(check, header);

    // The length was checked against the procedure: the body fits the largest record.
    std::array<std::uint8_t, sizeof(AutomationCommand)> body{};
    r = rpcsocket::readFull(fd, body.data(), header.bodyLength, requestDeadline, stopFd);
    if (r == IoResult::TimedOut) return refuse(status::kBadFrame, header);
    if (r != IoResult::Done) return;

    const std::vector<std::uint8_t> answerBody = dispatch(header.procedure, body.data());
    const std::vector<std::uint8_t> answer = encodeAnswer({header.procedure, header.callId, status::kOk, 0}, answerBody);
    rpcsocket::writeFull(fd, answer.data(), answer.size(),
                         rpcsocket::deadlineIn(static_cast<std::uint32_t>(m_options.requestTimeout.count())), stopFd);
}

std::vector<std::uint8_t> RpcServer::dispatch(std::uint16_t procedure, const std::uint8_t* body) {
    const auto proc = static_cast<Procedure>(procedure);
    std::vector<std::uint8_t> out(answerBodySize(proc));
    std::int32_t value = 0;
    switch (proc) {
    case Procedure::ExecuteSenderCommand:
    case Procedure::ExecuteReceiverCommand: {
        const AutomationCommand command =
            decodeCommand(std::span<const std::uint8_t, sizeof(AutomationCommand)>(body, sizeof(AutomationCommand)));
        AutomationResult result;
        std::memset(&result, 0, sizeof result);
        result.status[0] = '0';
        const auto& handler = proc == Procedure::ExecuteSenderCommand ? m_handlers.executeSenderCommand
                                                                      : m_handlers.executeReceiverCommand;
        if (handler) value = handler(command, result);
        result.status[sizeof result.status - 1] = '\0';
        result.message[sizeof result.message - 1] = '\0';
        std::memcpy(out.data() + 4, &result, sizeof result);
        break;
    }
    case Procedure::VersionOfFMV2:
        value = m_handlers.versionOfFMV2 ? m_handlers.versionOfFMV2() : VersionOfFMV2();
        break;
    case Procedure::IsFMV2ReadyToExecuteScenario:
        value = m_handlers.isFMV2ReadyToExecuteScenario ? m_handlers.isFMV2ReadyToExecuteScenario() : 3;
        break;
    case Procedure::PrepareFMV2ForExecution:
        if (m_handlers.prepareFMV2ForExecution)
            value = m_handlers.prepareFMV2ForExecution(getI32(body), getI32(body + 4));
        break;
    case Procedure::PoolServer:
        value = m_handlers.poolServer ? m_handlers.poolServer() : PoolServer();
        break;
    case Procedure::RegisterReruzozizWindow:
        if (m_handlers.registerReruzozizWindow)
            value = m_handlers.registerReruzozizWindow(getI32(body), getI32(body + 4));
        break;
    }
    putU32(out.data(), static_cast<std::uint32_t>(value));
    return out;
}

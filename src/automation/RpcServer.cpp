/*
 * Serves automation calls over TCP with one gate thread and a small pool of call threads. start()
 * opens the listener and the stop eventfd before it creates the threads; the gate then polls both
 * together with its held connections and answers refusals itself. A whole admitted request moves
 * as a Call through m_queue, under m_queueLock, to callThread(), which runs dispatch() and writes
 * the answer. The held connections belong to the gate thread alone and need no lock. stop() raises
 * m_stopping and the eventfd, joins the threads, and only then clears the queue and closes the
 * listener.
 */
#include "automation/RpcServer.h"

#include "automation/AutomationProcedures.h"
#include "automation/LoopbackPeer.h"
#include "automation/RpcSocket.h"
#include "automation/RpcWire.h"
#include "common/Trace.h"
#include "platform/PeerUid.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <map>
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

// How long and how much a refused or broken request is still read after its answer, so closing
// does not reset the answer with unread bytes.
constexpr std::uint32_t kDrainMs = 1000;
// 1 MiB; a refused caller that keeps sending is cut off here even before kDrainMs is over.
constexpr std::size_t kDrainBytes = 1 << 20;
// The header and the largest body a request may carry; it sizes Held::bytes.
constexpr std::size_t kRequestMax = kRequestHeaderSize + sizeof(AutomationCommand);
// After running out of descriptors the gate leaves new callers in the backlog this long.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Stands for callers whose uid was not looked up or not found. They all count as one user when
// evictOne() picks a victim.
constexpr uid_t kUnknownUid = static_cast<uid_t>(-1);

using Clock = std::chrono::steady_clock;

std::int32_t getI32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }

}  // namespace

// A connection the gate reads: its request so far, or the rest it drops after a refusal.
struct RpcServer::Held {
    platform::UniqueFd conn;
    uid_t uid = kUnknownUid;
    bool admitted = false;
    std::uint64_t order = 0;  // accept order: smaller is older
    // First the time by which the whole request must be in; finishWith() replaces it with the end
    // of the drain.
    Clock::time_point deadline;
    std::array<std::uint8_t, kRequestMax> bytes{};
    std::size_t have = 0;
    // Bytes to collect before the next step: the header at first, then the header plus its body.
    std::size_t need = kRequestHeaderSize;
    RequestHeader header;  // echoed by every answer once read
    // The header check's verdict, kept because an unadmitted caller is told kAccessDenied whatever
    // is wrong with its header.
    std::uint32_t check = status::kOk;
    bool draining = false;
    std::size_t drained = 0;
};

RpcServer::RpcServer(AutomationHandlers handlers, RpcServerOptions options)
    : m_handlers(std::move(handlers)), m_options(std::move(options)) {}

RpcServer::~RpcServer() { stop(); }

void RpcServer::reportFailure(const std::string& text) {
    if (m_options.showError)
        m_options.showError(text);
    else
        MyReportEvent(text.c_str());
}

// A repeated call does not try again: it only tells whether the listener is open.
bool RpcServer::start() {
    if (m_started) return m_listenFd.valid();
    m_started = true;
    // The mask below leaves at most five digits, which fit here with the terminator.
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
    // An out-of-range port, an address that is not dotted IPv4, and a failed socket or bind all
    // end in the message that names the port.
    if (m_options.port < 0 || m_options.port > 65535 ||
        ::inet_pton(AF_INET, m_options.bindAddress.c_str(), &addr.sin_addr) != 1)
        return fail(endpointText);
    m_listenFd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_listenFd) return fail(endpointText);
    // Lets a restarted server bind again while connections of the previous run are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(m_listenFd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listenFd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail(endpointText);
    if (::listen(m_listenFd.get(), SOMAXCONN) != 0) return fail(kMessage124);
    // With port 0 the kernel chose the port at bind, so the real one is read back.
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_stopFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_stopFd) return fail(kMessage124);

    // Threads start after the last step that can call fail(), so a failed start has none to join.
    m_threads.emplace_back([this] { gateThread(); });
    // Kept within 1 to 20: a setting of 0 gives one call thread, and 50 gives twenty.
    const int calls = std::max(1, std::min(m_options.maxCalls, 20));
    for (int i = 0; i < calls; ++i) m_threads.emplace_back([this] { callThread(); });
    return true;
}

void RpcServer::stop() {
    {
        // Set under the lock so a call thread cannot test the old value and then go to sleep after
        // the notify below.
        std::lock_guard<std::mutex> l(m_queueLock);
        m_stopping = true;
    }
    m_queueCv.notify_all();
    if (m_stopFd) {
        // Nothing reads the eventfd back, so it stays readable and wakes the gate as well as every
        // call thread waiting to write an answer.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd.get(), &one, sizeof one);
    }
    // Remembered before the threads go, so the trace is written once even when the destructor
    // calls stop() again, and not at all after a failed start.
    const bool wasServing = !m_threads.empty();
    // Must run without m_queueLock, which the threads still take on their way out.
    m_threads.clear();  // joins
    {
        std::lock_guard<std::mutex> l(m_queueLock);
        // Calls that no thread took are dropped without an answer. The gate may have queued one
        // after m_stopping was set, so this comes after the join.
        m_queue.clear();
    }
    // Closed after the join because the gate polls and accepts on this descriptor until it ends.
    m_listenFd.reset();
    m_port = 0;
    if (wasServing) WriteTrace(TraceLevel::General, "Ending RPC Server");
}

// The gate: accepts every caller at once, judges it before anything else, reads its request
// without blocking and hands a whole admitted request to a call thread. Refused, malformed and
// late requests are answered here.
void RpcServer::gateThread() {
    std::vector<Held> held;
    std::uint64_t accepted = 0;
    const std::size_t maxHeld = static_cast<std::size_t>(std::max(1, m_options.maxHeld));
    Clock::time_point acceptPausedUntil{};
    std::vector<pollfd> fds;

    // Sends a bodiless answer with the given status. True means the connection can be closed now;
    // false means it stays held, draining what the caller still sends.
    auto finishWith = [](Held& h, std::uint32_t answerStatus) {
        const std::vector<std::uint8_t> answer =
            encodeAnswer({h.header.procedure, h.header.callId, answerStatus, 0}, {});
        // A fresh connection's send buffer always takes these few bytes.
        if (::send(h.conn.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(answer.size()))
            return true;
        // A request read to its end under a good header needs no drain. After a bad header, or
        // when time ran out, more bytes may still come.
        if (h.have == h.need && h.check == status::kOk) return true;  // nothing left unread
        ::shutdown(h.conn.get(), SHUT_WR);
        h.draining = true;
        h.deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
        return false;
    };

    // Reads what arrived; true when the connection is done with (closed, answered or handed over).
    auto readMore = [&](Held& h) {
        // Already answered: bytes are read only to be thrown away, until the caller closes, an
        // error occurs or the byte limit is reached.
        if (h.draining) {
            std::uint8_t sink[4096];
            for (;;) {
                const ssize_t n = ::recv(h.conn.get(), sink, sizeof sink, MSG_DONTWAIT);
                if (n > 0) {
                    h.drained += static_cast<std::size_t>(n);
                    if (h.drained >= kDrainBytes) return true;
                    continue;
                }
                // Only "nothing there right now" keeps the connection; 0 means the caller closed
                // its side.
                return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
            }
        }
        // Asks for no more than the current step needs, so the header is judged before any of the
        // body is read.
        const ssize_t n = ::recv(h.conn.get(), h.bytes.data() + h.have, h.need - h.have, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return !(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        h.have += static_cast<std::size_t>(n);
        if (h.have < h.need) return false;
        // Passed once for a request with a body, since `need` then grows beyond the header size. A
        // request without a body goes straight on to the answer or the queue.
        if (h.need == kRequestHeaderSize) {
            h.check = checkRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize>(h.bytes.data(), kRequestHeaderSize),
                                         h.header);
            // A checked length fits the largest record.
            if (h.check == status::kOk && h.header.bodyLength > 0) {
                h.need += h.header.bodyLength;
                return false;
            }
        }
        // A caller from another machine or another user: no procedure runs and nothing is traced.
        if (!h.admitted) return finishWith(h, status::kAccessDenied);
        if (h.check != status::kOk) return finishWith(h, h.check);
        Call call;
        // The queue entry takes over the connection, so the gate drops its own entry without
        // closing the caller's socket.
        call.conn = std::move(h.conn);
        call.procedure = h.header.procedure;
        call.callId = h.header.callId;
        // The header check fixed bodyLength to the procedure's own size, at most
        // sizeof(AutomationCommand); the rest of call.body stays zero.
        std::copy_n(h.bytes.data() + kRequestHeaderSize, h.header.bodyLength, call.body.data());
        {
            std::lock_guard<std::mutex> l(m_queueLock);
            m_queue.push_back(std::move(call));
        }
        m_queueCv.notify_one();
        return true;
    };

    // Drops the oldest connection of the user holding the most.
    auto evictOne = [&] {
        std::map<uid_t, std::size_t> perUid;
        std::size_t most = 0;
        uid_t biggest = kUnknownUid;
        for (const Held& h : held) {
            const std::size_t n = ++perUid[h.uid];
            // The strict comparison lets the user who reaches the top count first keep it on a
            // tie. If uid 1000 holds orders 1 and 4 and uid 1001 holds order 2, uid 1000 is picked
            // and its order 1 is dropped.
            if (n > most) most = n, biggest = h.uid;
        }
        auto oldest = held.end();
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->uid == biggest && (oldest == held.end() || it->order < oldest->order)) oldest = it;
        if (oldest != held.end()) held.erase(oldest);
    };

    for (;;) {
        std::size_t queued = 0;
        {
            std::lock_guard<std::mutex> l(m_queueLock);
            queued = m_queue.size();
        }
        Clock::time_point now = Clock::now();
        // Whole requests waiting for a call thread count against the limit but cannot be dropped.
        const bool canAccept = now >= acceptPausedUntil && (queued < maxHeld);
        fds.clear();
        fds.push_back({m_stopFd.get(), POLLIN, 0});
        // With no room the listener keeps its slot but asks for no events, so held[i] is always at
        // fds[i + 2].
        fds.push_back({m_listenFd.get(), static_cast<short>(canAccept ? POLLIN : 0), 0});
        Clock::time_point wake = canAccept ? Clock::time_point::max() : acceptPausedUntil;
        if (!canAccept && queued >= maxHeld) wake = std::min(wake, now + std::chrono::milliseconds(20));
        for (const Held& h : held) {
            fds.push_back({h.conn.get(), POLLIN, 0});
            wake = std::min(wake, h.deadline);
        }
        // Rounded up to whole milliseconds: with 0.4 ms left poll waits 1 ms, instead of returning
        // at once again and again until the deadline.
        int timeoutMs = -1;
        if (wake != Clock::time_point::max())
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0, 60000));
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) return;

        now = Clock::now();
        // held must keep its order and size until this loop ends, because each index is paired
        // with a poll entry. Finished connections are therefore only closed here and erased
        // afterwards.
        for (std::size_t i = 0; i < held.size(); ++i) {
            Held& h = held[i];
            bool done = fds[i + 2].revents != 0 && readMore(h);
            // A drain that runs out is simply closed. A request that is late is answered first and
            // may then stay for the drain: with the default timeout it is answered after 10 s and
            // held for up to 1 s more.
            if (!done && h.conn.valid() && now >= h.deadline)
                done = h.draining || finishWith(h, h.admitted ? status::kBadFrame : status::kAccessDenied);
            if (done) h.conn.reset();
        }
        std::erase_if(held, [](const Held& h) { return !h.conn.valid(); });

        if (!(fds[1].revents & POLLIN)) continue;
        // At most 64 callers per round, so a burst of connections cannot keep the held requests
        // from being read.
        for (int n = 0; n < 64; ++n) {
            sockaddr_storage peer{};
            socklen_t peerLen = sizeof peer;
            const int fd = ::accept4(m_listenFd.get(), reinterpret_cast<sockaddr*>(&peer), &peerLen,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: let the held requests finish first.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = Clock::now() + kAcceptPause;
                break;
            }
            Held h;
            h.conn.reset(fd);
            h.order = ++accepted;
            // Counted from accept and not renewed by arriving bytes, so a caller that trickles its
            // request gains no time.
            h.deadline = Clock::now() + m_options.requestTimeout;
            // Loopback alone would let any local user make a root server write files where it says.
            if (isLoopbackPeer(reinterpret_cast<const sockaddr*>(&peer), peerLen)) {
                // Without a uid the caller stays not admitted, but it is still held so that it can
                // be sent its refusal.
                if (const std::optional<uid_t> uid = tcpPeerUid(fd)) {
                    h.uid = *uid;
                    h.admitted = platform::peerUidAllowed(*uid);
                }
            }
            while (!held.empty() && held.size() + queued >= maxHeld) evictOne();
            held.push_back(std::move(h));
        }
    }
}

// One call thread: serves the whole requests the gate hands over, one at a time. The number of
// these threads is the number of calls served at once.
void RpcServer::callThread() {
    for (;;) {
        Call call;
        {
            std::unique_lock<std::mutex> l(m_queueLock);
            m_queueCv.wait(l, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping goes before queued work; what is left in the queue is cleared by stop().
            if (m_stopping) return;
            // Taken out under the lock and served after its release, so a long handler does not
            // block the gate or the other call threads.
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        serveCall(call);
    }
}

// The status is kOk for every call that gets here; the handler's own result travels in the body.
// The time limit for writing starts after the handler returns, and stop() ends a blocked write
// early.
void RpcServer::serveCall(Call& call) {
    const std::vector<std::uint8_t> answerBody = dispatch(call.procedure, call.body.data());
    const std::vector<std::uint8_t> answer = encodeAnswer({call.procedure, call.callId, status::kOk, 0}, answerBody);
    rpcsocket::writeFull(call.conn.get(), answer.data(), answer.size(),
                         rpcsocket::deadlineIn(static_cast<std::uint32_t>(m_options.requestTimeout.count())),
                         m_stopFd.get());
}

// Runs the handler for a procedure and builds the answer body: the returned value in the first 4
// bytes, followed by the AutomationResult for the two Execute procedures. The gate's header check
// has already bounded the procedure and its body length.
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
        // Set before the handler runs, so without a handler the answer carries status '0' and
        // value 0.
        result.status[0] = '0';
        const auto& handler = proc == Procedure::ExecuteSenderCommand ? m_handlers.executeSenderCommand
                                                                      : m_handlers.executeReceiverCommand;
        if (handler) value = handler(command, result);
        // Forced after the handler, which may have filled the whole field, so both texts end
        // inside their arrays.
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
        // Without a handler the value stays 0. The two arguments are the 8 body bytes that
        // requestBodySize() demands.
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

/*
 * Serves files to remote callers from a single thread. It opens an IPv4 and, where available, an
 * IPv6 listener and polls them together with the calls already accepted. Requests of several calls
 * are gathered side by side, but a whole one is served at once, so transfers run one after another
 * and can share one buffer. A transfer sends an answer with the size, then the data, and waits for
 * one acknowledgement byte, while posted closures update the progress window. The loops check a
 * shared stop flag between short waits. FileReceiver starts and joins the thread; the shared state
 * value decides whether a new one may start.
 */
#include "services/FileReceiver.h"

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "engine/base/WinsockErrors.h"
#include "engine/net/SocketIo.h"
#include "platform/Clock.h"
#include "services/DownLoadRemote.h"
#include "services/FileTransferState.h"
#include "services/FileTransferWire.h"
#include "services/ServedFile.h"
#include "services/TransferSockets.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace filetransfer;

namespace {

// Longest wait of the listen loop, and so about how long a stop request can go unnoticed while
// nothing happens.
constexpr int kListenWaitMs = 500;
constexpr std::uint64_t kProgressPeriodNs = 100'000'000;  // at most 10 updates a second
constexpr int kAfterAckWaitMs = 2000;
// Waits inside a transfer look at the stop request this often, so a session end is not held
// by a slow peer.
constexpr int kStopCheckMs = 100;
// Calls whose request is read at once; more wait in the backlog. A slow request holds one of
// these for at most T, never the serving of the others.
constexpr std::size_t kMaxPendingCalls = 16;
constexpr int kListenBacklog = 32;

constexpr std::uint64_t msToNs(std::int64_t ms) { return static_cast<std::uint64_t>(ms) * 1'000'000; }

bool stopRequested() { return g_bFileReceiverStop.load() != 0; }

// Waits until `fd` has data (or its peer closed) until `deadlineNs` or a stop request.
enum class Ready { Data, TimedOut, Stopped, Failed };
// The deadline is absolute, so the repeated short polls do not stretch the time allowed.
Ready waitReadable(int fd, std::uint64_t deadlineNs, int* wsaError) {
    for (;;) {
        if (stopRequested()) return Ready::Stopped;
        const std::uint64_t now = platform::NowNs();
        if (now >= deadlineNs) return Ready::TimedOut;
        pollfd p{fd, POLLIN, 0};
        // Rounded up: 0.4 ms left gives 1, where cutting off would give 0 and make the loop spin
        // until the deadline. The check above keeps the subtraction from wrapping.
        const std::uint64_t leftMs = (deadlineNs - now + 999'999) / 1'000'000;
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(leftMs, kStopCheckMs)));
        if (rc > 0) return Ready::Data;  // data, or a close that the read reports
        if (rc < 0 && errno != EINTR) {
            *wsaError = LastWinsockError();
            return Ready::Failed;
        }
    }
}

// The caller is gone: reset, or closed both ways. A caller that only ended its sending side
// (a half-close after its request) still reads the file.
bool peerClosed(int fd) {
    // With no events asked for, poll still reports POLLHUP and POLLERR. Asking for POLLIN would
    // also fire on a mere half-close. The timeout of 0 makes this a test without waiting.
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

std::string peerText(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
        return IPv6ToString(a.sin6_addr.s6_addr);
    }
    return IPv4ToString(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
}

constexpr const char* kSide = "Fmill:IN FT";

// An accepted call whose request is being read: it has T from its accept to send it whole.
struct PendingCall {
    platform::UniqueFd fd;
    std::string peer;
    // Set once at the accept and not moved by later bytes, so a caller that sends its request in
    // drops gains no time.
    std::uint64_t deadlineNs = 0;
    std::array<std::uint8_t, kRequestSize + 1> request{};  // one byte more tells a longer request
    std::size_t got = 0;
};

// Incomplete keeps the call pending until its deadline. The other two take it off the list, Ended
// without an answer.
enum class RequestState { Incomplete, Whole, Ended };

// Reads what has arrived of the call's request without waiting. Whole with `*path` set; Ended
// when the call goes unanswered (cut short, failed or a wrong request). A caller may half-close
// right after its request: what arrived before the end still counts.
RequestState readRequest(PendingCall& call, std::string* path) {
    while (call.got < call.request.size()) {
        const ssize_t n = ::recv(call.fd.get(), call.request.data() + call.got, call.request.size() - call.got, 0);
        if (n == 0) {
            if (call.got >= kRequestSize) break;
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d", static_cast<int>(call.got));
            return RequestState::Ended;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // Nothing more has arrived yet; got keeps the place for the next round. This needs the
            // non-blocking sockets that acceptCalls makes: on a blocking one this loop would hold
            // up the other calls.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d", -1);
            return RequestState::Ended;
        }
        call.got += static_cast<std::size_t>(n);
    }
    // One byte too many also passes this line; the parser sees it in the length of the span.
    if (call.got < kRequestSize) return RequestState::Incomplete;
    const ParsedRequest req = parseRequest(std::span<const std::uint8_t>(call.request.data(), call.got));
    switch (req.error) {
    case RequestError::None:
        *path = req.path;
        return RequestState::Whole;
    case RequestError::WrongSize:
        WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d", static_cast<int>(call.got));
        break;
    case RequestError::WrongCode:
        WriteTrace(TraceLevel::General, "Fmill:IN File transfer command code %d unknown", call.request[0]);
        break;
    case RequestError::NoTerminator:
        WriteTrace(TraceLevel::General, "Fmill:IN File transfer path without end");
        break;
    }
    return RequestState::Ended;
}

// One call whose request came whole: answer, data, acknowledgement.
class Transfer {
public:
    // Borrows the call's socket, the settings and the thread's buffer. It closes nothing; the
    // listen loop closes the socket after Run.
    Transfer(platform::UniqueFd& fd, const ServeSettings& settings, std::vector<std::uint8_t>& buffer)
        : m_fd(fd), m_settings(settings), m_buffer(buffer) {}

    void Run(const std::string& peer, const std::string& path) {
        // The closures hold copies of peer and port, because they may run on the GUI thread after
        // this call has ended.
        PostDownLoadRemote([peer, port = m_settings.port](DownLoadRemote& w) {
            w.BeginTransfer(QString::fromStdString(peer), port);
        });
        Serve(path);
        // Reached however Serve returns, so the window does not stay up after a refused or broken
        // transfer.
        PostDownLoadRemote([](DownLoadRemote& w) { w.hide(); });
    }

private:
    // Sends all of `data` within T, looking at the stop request between short waits.
    bool Send(const void* data, std::size_t len, const char* timeoutText) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // One deadline for the whole of data, not one for each slice.
        const std::uint64_t deadline = platform::NowNs() + msToNs(g_FileTransferTimeoutMs);
        std::size_t done = 0;
        for (;;) {
            if (stopRequested()) return false;
            std::size_t sent = 0;
            int err = 0;
            // Sends in slices of at most 100 ms. If the first slice gets 600 of 1000 bytes out,
            // done becomes 600 and the next one starts there with 400 left.
            const IoResult r = SendWhole(m_fd.get(), bytes + done, len - done, nullptr, 0, kStopCheckMs, &sent, &err);
            done += sent;
            if (r == IoResult::Done) return true;
            if (r == IoResult::Failed) {
                WriteTrace(TraceLevel::Socket, "Fmill:IN File transfer send failed %d", err);
                return false;
            }
            // Checked after the slice, so at least one attempt is made even with a timeout of 0.
            if (platform::NowNs() >= deadline) {
                WriteTrace(TraceLevel::General, "%s", timeoutText);
                return false;
            }
        }
    }

    void Serve(const std::string& path) {
        const QString shownPath = QString::fromLocal8Bit(path.c_str());
        // Posted before the file is opened, so the path of a refused request is shown as well.
        PostDownLoadRemote([shownPath](DownLoadRemote& w) { w.SetField(DownLoadRemote::kPath, shownPath); });
        ServedFile file = OpenServedFile(m_settings.root, path);
        if (!file.ok) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer file cause: '%s'", file.reason.c_str());
            // The caller learns only that the request is refused; the reason stays in the local
            // trace.
            const Answer refused = buildAnswer(kStatusUnknown, 0);
            std::size_t sent = 0;
            int err = 0;
            if (SendWhole(m_fd.get(), refused.data(), refused.size(), nullptr, 0, g_FileTransferTimeoutMs, &sent,
                          &err) != IoResult::Done)
                WriteTrace(TraceLevel::General, "Fmill:IN File transfer file SetFileSize (Err) failed %d", err);
            return;
        }
        const std::uint64_t size = file.size;
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Sending SetFileSize answer");
        const Answer answer = buildAnswer(kStatusOpen, static_cast<std::uint32_t>(size));
        PostDownLoadRemote([size](DownLoadRemote& w) {
            w.SetField(DownLoadRemote::kSize, QString::number(size));
            w.SetField(DownLoadRemote::kRemaining, QStringLiteral("0"));
        });
        if (!Send(answer.data(), answer.size(), "Fmill:IN FT timeout WSASend")) return;
        // An empty file passes: the loop inside does not run, and the acknowledgement is still
        // awaited.
        if (!SendData(file, size)) return;
        ReceiveAck();
    }

    // Sends exactly the announced number of bytes or returns false. After false no acknowledgement
    // is awaited and the listen loop closes the socket, so the peer sees the connection end before
    // its count is full.
    bool SendData(ServedFile& file, std::uint64_t size) {
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Transfering file");
        std::uint64_t sent = 0;
        std::uint64_t lastShown = 0;
        while (sent < size) {
            // Looked at before each block, so no further block is read for a caller that has gone.
            if (stopRequested() || peerClosed(m_fd.get())) return false;
            // Bounded by the announced size, so bytes added to the file while it is served are not
            // sent.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size - sent));
            const ssize_t n = ::read(file.fd.get(), m_buffer.data(), want);
            if (n < 0) {
                if (errno == EINTR) continue;
                WriteTrace(TraceLevel::General, "Fmill:IN File transfer Read failed cause %d", errno);
                return false;
            }
            if (n == 0) return false;  // the file shrank under us: the peer must not get a short file as whole
            if (!Send(m_buffer.data(), static_cast<std::size_t>(n), "Fmill:IN FT timeout")) return false;
            sent += static_cast<std::uint64_t>(n);
            const std::uint64_t now = platform::NowNs();
            // The last block is always posted, so the field ends at 0; the posts between keep 100
            // ms apart, so that fast transfers don't flood the GUI thread.
            if (sent == size || now - lastShown >= kProgressPeriodNs) {
                lastShown = now;
                PostDownLoadRemote([left = size - sent](DownLoadRemote& w) {
                    w.SetField(DownLoadRemote::kRemaining, QString::number(left));
                });
            }
            WriteTrace(TraceLevel::Detail, "Fmill:IN File transfer sent %d / %d", static_cast<int>(sent),
                       static_cast<int>(size));
        }
        return true;
    }

    void ReceiveAck() {
        int err = 0;
        // All data is out by now, so the outcome is only traced or reported and nothing is sent
        // again.
        const Ready r = waitReadable(m_fd.get(), platform::NowNs() + msToNs(g_FileTransferTimeoutMs), &err);
        if (r == Ready::Stopped) return;
        if (r == Ready::TimedOut) {
            WriteTrace(TraceLevel::General, "Fmill:IN FT timeout");
            return;
        }
        if (r == Ready::Failed) {
            ReportSendError(err);
            return;
        }
        const ssize_t n = ::recv(m_fd.get(), m_buffer.data(), m_buffer.size(), 0);
        // The read asks for more than one byte so that surplus bytes show up as an error. A result
        // of 0 is a peer that closed without acknowledging, -1 a failed read.
        if (n != 1) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d/%d", static_cast<int>(n), 1);
            return;
        }
        if (m_buffer[0] == kAckPositive) {
            WriteTrace(TraceLevel::Detail,
                       "Fmill:IN File transfer Ack positive received. File transferred successfully");
            // The peer reads its last bytes and closes first; no longer than 2 s.
            const std::uint64_t until = platform::NowNs() + msToNs(kAfterAckWaitMs);
            while (platform::NowNs() < until && !stopRequested()) {
                // POLLRDHUP fires when the peer ends its sending side; an error ends the wait too.
                // The side that closes first keeps the TIME_WAIT state, so waiting here leaves it
                // to the caller.
                pollfd p{m_fd.get(), POLLRDHUP, 0};
                if (::poll(&p, 1, kStopCheckMs) != 0) break;
            }
        } else if (m_buffer[0] == kAckNegative) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer Ack negative");
        } else {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer command code %d unknown", m_buffer[0]);
        }
    }

    platform::UniqueFd& m_fd;
    const ServeSettings& m_settings;
    std::vector<std::uint8_t>& m_buffer;
};

// Creates, configures, binds and listens one listener. False ends the thread.
bool openListener(int family, const ServeSettings& s, platform::UniqueFd* out) {
    int err = 0;
    // Held locally until listen has succeeded: on an early return it closes itself and *out stays
    // empty.
    platform::UniqueFd fd = CreateEngineSocket(family, SOCK_STREAM, IPPROTO_TCP, &err);
    if (!fd) {
        WriteTrace(TraceLevel::General, "Fmill:IN FT Can't create TCP soket cause %d", err);
        return false;
    }
    // Set on the listener before listen, since accepted sockets inherit its buffer sizes.
    if (!SetTransferBuffers(fd.get(), s.sendBuffer, s.receiveBuffer, kSide)) return false;
    // Has to come before bind. Without it a restart soon after a transfer could find the port in
    // use because of old connections in TIME_WAIT.
    if (!SetReuseAddress(fd.get(), &err)) {
        WriteTrace(TraceLevel::General, "FMV2:IN FT setsockopt SO_REUSEADDR failed (%d)", err);
        return false;
    }
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (family == AF_INET6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(s.port);
        len = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(s.port);
        len = sizeof a;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        err = LastWinsockError();
        if (err == Wsa::kAddressInUse) {
            // Without a box (command-line options, several instances) the event log keeps it.
            if (!s.quietPortInUse) PostFileTransferMessage(144);
            else DeliverMessage(MessageRoute::TraceEventLog, MessageText(144), MessageIcon::Error, false);
        } else {
            // Other bind errors take this message whatever quietPortInUse says.
            PostFileTransferMessage(134);
        }
        WriteTrace(TraceLevel::General, "Fmill:IN FT Can't bind on port %d cause %d ", s.port, err);
        return false;
    }
    if (::listen(fd.get(), kListenBacklog) != 0) {
        WriteTrace(TraceLevel::General, "Fmill:IN FT listen failed cause %d", LastWinsockError());
        return false;
    }
    *out = std::move(fd);
    return true;
}

// Takes an empty descriptor too, since the thread calls it for both listeners however far it came.
// ENOTCONN only says there was no connection to shut down, so it is not traced.
void closeListener(platform::UniqueFd& fd, const char* family) {
    if (!fd) return;
    if (::shutdown(fd.get(), SHUT_RDWR) != 0 && errno != ENOTCONN)
        WriteTrace(TraceLevel::General, "FMV2:RM shutdown error %d on sock %s %d", LastWinsockError(), family,
                   fd.get());
    WriteTrace(TraceLevel::Detail, "FMV2:RM socket %d has been closed", fd.get());
    fd.reset();
}

// Accepts the calls waiting on `listener` while there is room for them.
void acceptCalls(int listener, std::vector<PendingCall>& calls) {
    // Empties the backlog in one go, up to the limit; calls beyond it stay in the backlog for a
    // later round.
    while (calls.size() < kMaxPendingCalls) {
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        // The flags are given here because on Linux an accepted socket does not take them over
        // from the listener. readRequest relies on SOCK_NONBLOCK; SOCK_CLOEXEC keeps the socket
        // out of child programs.
        platform::UniqueFd fd(
            ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR) continue;
            // EAGAIN means the backlog is empty, the normal end of this loop.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                WriteTrace(TraceLevel::General, "FMV2:RM Accept failed cause %d", LastWinsockError());
            return;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Incoming call accepted");
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Waiting GetFileSize request");
        PendingCall call;
        call.fd = std::move(fd);
        call.peer = peerText(peer);
        call.deadlineNs = platform::NowNs() + msToNs(g_FileTransferTimeoutMs);
        calls.push_back(std::move(call));
    }
}

// Reads the requests of several calls at once and serves each whole one, one at a time.
void listenLoop(platform::UniqueFd* listeners, int count, const ServeSettings& s) {
    std::vector<std::uint8_t> buffer(kBlockSize);  // the serving thread's only buffer
    std::vector<PendingCall> calls;
    calls.reserve(kMaxPendingCalls);
    std::vector<pollfd> p;
    for (;;) {
        // The window comes with the main dialog; calls wait in the backlog meanwhile.
        const bool window = DownLoadRemoteExists();
        // False also when the list is full; the listeners are then left out of the poll, as a
        // waiting call would wake it again and again.
        const bool accepting = window && calls.size() < kMaxPendingCalls;
        p.clear();
        // poll skips an entry with descriptor -1 and sets its revents to 0. The listeners keep
        // their places this way, so call i is always at count + i: with two listeners, call 0 is
        // p[2].
        for (int i = 0; i < count; ++i) p.push_back({accepting ? listeners[i].get() : -1, POLLIN, 0});
        for (const PendingCall& c : calls) p.push_back({c.fd.get(), POLLIN, 0});
        // Without the window the loop comes round every 100 ms to see whether it exists by now.
        std::uint64_t waitMs = window ? kListenWaitMs : kStopCheckMs;
        const std::uint64_t now = platform::NowNs();
        // The wait ends at the nearest deadline: calls with 120 ms and 40.5 ms left make it 41 ms.
        // A deadline already past makes it 0.
        for (const PendingCall& c : calls)
            waitMs = std::min<std::uint64_t>(waitMs, c.deadlineNs > now ? (c.deadlineNs - now + 999'999) / 1'000'000 : 0);
        const int rc = ::poll(p.data(), static_cast<nfds_t>(p.size()), static_cast<int>(waitMs));
        if (stopRequested()) return;
        if (rc < 0 && errno == EINTR) continue;
        // Ends the thread: FileReceivingThread closes the listeners, and the pending calls close
        // with the list.
        if (rc < 0) {
            WriteTrace(TraceLevel::General, "Fmill:IN FT Recv TCP Thread WaitForSingleObject error %d",
                       LastWinsockError());
            PostFileTransferMessage(145);
            return;
        }

        // Requests: a call with news or past its time is read; a whole request is served now.
        std::vector<bool> ended(calls.size(), false);
        // Finished calls are only marked here and erased after the loop, so that the indexes of
        // calls and p keep matching.
        for (std::size_t i = 0; i < calls.size(); ++i) {
            PendingCall& c = calls[i];
            // The clock is read anew for each call, since serving the one before may have taken
            // long.
            const bool late = platform::NowNs() >= c.deadlineNs;
            if (p[static_cast<std::size_t>(count) + i].revents == 0 && !late) continue;
            std::string path;
            // A late call is read once more before it is dropped, as its whole request may have
            // arrived while another call was being served.
            const RequestState state = readRequest(c, &path);
            if (state == RequestState::Incomplete && !late) continue;
            ended[i] = true;
            if (state == RequestState::Incomplete) {
                WriteTrace(TraceLevel::General, "Fmill:IN FT timeout");
            } else if (state == RequestState::Whole) {
                // Serving covers just the transfer itself; calls whose requests are still being
                // read count as Listening.
                g_FileReceiverState = FileReceiverState::Serving;
                Transfer(c.fd, s, buffer).Run(c.peer, path);
                g_FileReceiverState = FileReceiverState::Listening;
            }
            // Served, timed out and refused calls are all closed here.
            CloseTransferSocket(c.fd, kSide);
            if (stopRequested()) return;
        }
        // From the back, so that an erase does not shift entries still to be checked. Done before
        // accepting, so the freed places can be filled in this same round.
        for (std::size_t i = calls.size(); i-- > 0;)
            if (ended[i]) calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(i));

        if (!accepting) continue;
        for (int i = 0; i < count; ++i) {
            const short events = p[static_cast<std::size_t>(i)].revents;
            if (events == 0) continue;
            if ((events & POLLIN) == 0) {
                WriteTrace(TraceLevel::Socket, "Fmill:IN FT Recv unexpected event x%x", events);
                ::poll(nullptr, 0, 100);  // an error state stays signalled: no spinning on it
                continue;
            }
            acceptCalls(listeners[i].get(), calls);
        }
    }
}

}  // namespace

// Takes the settings together at one moment. The running thread works on its own copy, so later
// changes of g_Context's port or buffer sizes do not reach it.
ServeSettings ReadServeSettings() {
    ServeSettings s;
    // Keeps the low 16 bits: 68036 becomes 2500.
    s.port = static_cast<std::uint16_t>(g_Context.fileTransferPort & 0xFFFF);
    s.receiveBuffer = g_Context.socketReceiveBuffer;
    s.sendBuffer = g_Context.socketSendBuffer;
    s.root = ReadFileTransferRoot();
    s.quietPortInUse = theApp.m_bOptionsGiven != 0 || theApp.m_bMultipleInstance != 0;
    return s;
}

void FileReceivingThread(const ServeSettings& settings) {
    WriteTrace(TraceLevel::Socket, "Starting File receiving thread");
    g_FileReceiverState = FileReceiverState::Listening;
    const bool ipv6 = IsIPv6Available();
    platform::UniqueFd listeners[2];
    int count = 0;
    if (openListener(AF_INET, settings, &listeners[0])) {
        count = 1;
        // Where IPv6 is available its listener is required: if it fails, count is 0 and the thread
        // ends although IPv4 is listening.
        if (ipv6) count = openListener(AF_INET6, settings, &listeners[1]) ? 2 : 0;
    }
    if (count > 0) listenLoop(listeners, count, settings);
    PostDownLoadRemote([](DownLoadRemote& w) { w.hide(); });
    // Both are closed whatever count says, since the IPv4 listener can be open with a count of 0.
    closeListener(listeners[0], "IPv4");
    closeListener(listeners[1], "IPv6");
    WriteTrace(TraceLevel::Socket, "Ending receiver thread File Transfer");
    // Has to stay the last step: once Stopped is visible, Start may join this thread and begin
    // another.
    g_FileReceiverState = FileReceiverState::Stopped;
}

FileReceiver::~FileReceiver() { StopAndJoin(); }

// False while a thread is starting, listening or serving, and also while one that was asked to
// stop has not ended. The lock covers check and start, so two callers cannot both start one.
bool FileReceiver::Start(const ServeSettings& settings) {
    std::lock_guard lock(m_lock);
    if (g_FileReceiverState.load() != FileReceiverState::Stopped) return false;
    if (m_thread.joinable()) m_thread.join();  // ended: it set Stopped as its last step
    // Cleared before the thread is made: a 1 left by the last StopAndJoin would end the new thread
    // at once.
    g_bFileReceiverStop = 0;
    // Set here and not by the thread, so a second Start is refused even if the thread has not run
    // yet.
    g_FileReceiverState = FileReceiverState::Starting;
    m_port = settings.port;
    // The settings are captured by copy, because the caller's may be gone while the thread runs.
    m_thread = std::jthread([settings] { FileReceivingThread(settings); });
    return true;
}

// Holds the lock through the join, so that Start cannot clear the flag before the thread has seen
// it. Without a running thread it returns at once, so it can be called repeatedly. The receiving
// thread must not call it, as it would join itself.
void FileReceiver::StopAndJoin() {
    std::lock_guard lock(m_lock);
    g_bFileReceiverStop = 1;
    if (m_thread.joinable()) m_thread.join();
}

FileReceiver& TheFileReceiver() {
    FlowmillTrace();  // made first, so it outlives a thread the receiver joins at exit
    static FileReceiver receiver;
    return receiver;
}

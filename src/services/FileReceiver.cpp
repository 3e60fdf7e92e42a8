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

constexpr int kListenWaitMs = 500;
constexpr std::uint64_t kProgressPeriodNs = 100'000'000;  // at most 10 updates a second
constexpr int kAfterAckWaitMs = 2000;

// Waits until `fd` has data (or its peer closed) until `deadlineNs`.
enum class Ready { Data, TimedOut, Failed };
Ready waitReadable(int fd, std::uint64_t deadlineNs, int* wsaError) {
    for (;;) {
        const std::uint64_t now = platform::NowNs();
        if (now >= deadlineNs) return Ready::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>((deadlineNs - now + 999'999) / 1'000'000));
        if (rc > 0) return Ready::Data;  // data, or a close that the read reports
        if (rc < 0 && errno != EINTR) {
            *wsaError = LastWinsockError();
            return Ready::Failed;
        }
    }
}

bool peerClosed(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string peerText(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
        return IPv6ToString(a.sin6_addr.s6_addr);
    }
    return IPv4ToString(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
}

constexpr const char* kSide = "Fmill:IN FT";

// One accepted connection: request, answer, data, acknowledgement.
class Transfer {
public:
    Transfer(platform::UniqueFd fd, const ServeSettings& settings, std::vector<std::uint8_t>& buffer)
        : m_fd(std::move(fd)), m_settings(settings), m_buffer(buffer) {}

    void Run(const std::string& peer) {
        PostDownLoadRemote([peer, port = m_settings.port](DownLoadRemote& w) {
            w.BeginTransfer(QString::fromStdString(peer), port);
        });
        std::string path;
        if (ReceiveRequest(&path)) Serve(path);
        PostDownLoadRemote([](DownLoadRemote& w) { w.hide(); });
        CloseTransferSocket(m_fd, kSide);
    }

private:
    // Collects the request across reads within T. False: the connection ends unanswered.
    bool ReceiveRequest(std::string* path) {
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Waiting GetFileSize request");
        const std::uint64_t deadline = platform::NowNs() + static_cast<std::uint64_t>(g_FileTransferTimeoutMs) * 1'000'000;
        std::size_t got = 0;
        while (got < kRequestSize) {
            int err = 0;
            const Ready r = waitReadable(m_fd.get(), deadline, &err);
            if (r == Ready::TimedOut) {
                WriteTrace(TraceLevel::General, "Fmill:IN FT timeout");
                return false;
            }
            if (r == Ready::Failed) {
                ReportSendError(err);
                return false;
            }
            const ssize_t n = ::recv(m_fd.get(), m_buffer.data() + got, m_buffer.size() - got, 0);
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d", -1);
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        // A byte beyond the request that is already here makes it a wrong request.
        if (got == kRequestSize) {
            const ssize_t extra = ::recv(m_fd.get(), m_buffer.data() + got, m_buffer.size() - got, MSG_DONTWAIT);
            if (extra > 0) got += static_cast<std::size_t>(extra);
        }
        const ParsedRequest req = parseRequest(std::span<const std::uint8_t>(m_buffer.data(), got));
        switch (req.error) {
        case RequestError::None:
            *path = req.path;
            return true;
        case RequestError::WrongSize:
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d", static_cast<int>(got));
            return false;
        case RequestError::WrongCode:
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer command code %d unknown", m_buffer[0]);
            return false;
        case RequestError::NoTerminator:
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer path without end");
            return false;
        }
        return false;
    }

    bool Send(const void* data, std::size_t len, const char* timeoutText) {
        std::size_t sent = 0;
        int err = 0;
        const IoResult r = SendWhole(m_fd.get(), data, len, nullptr, 0, g_FileTransferTimeoutMs, &sent, &err);
        if (r == IoResult::TimedOut) WriteTrace(TraceLevel::General, "%s", timeoutText);
        else if (r == IoResult::Failed)
            WriteTrace(TraceLevel::Socket, "Fmill:IN File transfer send failed %d", err);
        return r == IoResult::Done;
    }

    void Serve(const std::string& path) {
        const QString shownPath = QString::fromLocal8Bit(path.c_str());
        PostDownLoadRemote([shownPath](DownLoadRemote& w) { w.SetField(DownLoadRemote::kPath, shownPath); });
        ServedFile file = OpenServedFile(m_settings.root, path);
        if (!file.ok) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer file cause: '%s'", file.reason.c_str());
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
        if (!SendData(file, size)) return;
        ReceiveAck();
    }

    bool SendData(ServedFile& file, std::uint64_t size) {
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Transfering file");
        std::uint64_t sent = 0;
        std::uint64_t lastShown = 0;
        while (sent < size) {
            if (peerClosed(m_fd.get())) return false;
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
        const std::uint64_t deadline = platform::NowNs() + static_cast<std::uint64_t>(g_FileTransferTimeoutMs) * 1'000'000;
        const Ready r = waitReadable(m_fd.get(), deadline, &err);
        if (r == Ready::TimedOut) {
            WriteTrace(TraceLevel::General, "Fmill:IN FT timeout");
            return;
        }
        if (r == Ready::Failed) {
            ReportSendError(err);
            return;
        }
        const ssize_t n = ::recv(m_fd.get(), m_buffer.data(), m_buffer.size(), 0);
        if (n != 1) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer read size %d/%d", static_cast<int>(n), 1);
            return;
        }
        if (m_buffer[0] == kAckPositive) {
            WriteTrace(TraceLevel::Detail,
                       "Fmill:IN File transfer Ack positive received. File transferred successfully");
            // The peer reads its last bytes and closes first; no longer than 2 s.
            const std::uint64_t until = platform::NowNs() + kAfterAckWaitMs * 1'000'000ull;
            while (platform::NowNs() < until) {
                pollfd p{m_fd.get(), POLLRDHUP, 0};
                if (::poll(&p, 1, 100) != 0) break;
            }
        } else if (m_buffer[0] == kAckNegative) {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer Ack negative");
        } else {
            WriteTrace(TraceLevel::General, "Fmill:IN File transfer command code %d unknown", m_buffer[0]);
        }
    }

    platform::UniqueFd m_fd;
    const ServeSettings& m_settings;
    std::vector<std::uint8_t>& m_buffer;
};

// Creates, configures, binds and listens one listener. False ends the thread.
bool openListener(int family, const ServeSettings& s, platform::UniqueFd* out) {
    int err = 0;
    platform::UniqueFd fd = CreateEngineSocket(family, SOCK_STREAM, IPPROTO_TCP, &err);
    if (!fd) {
        WriteTrace(TraceLevel::General, "Fmill:IN FT Can't create TCP soket cause %d", err);
        return false;
    }
    if (!SetTransferBuffers(fd.get(), s.sendBuffer, s.receiveBuffer, kSide)) return false;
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
            PostFileTransferMessage(134);
        }
        WriteTrace(TraceLevel::General, "Fmill:IN FT Can't bind on port %d cause %d ", s.port, err);
        return false;
    }
    if (::listen(fd.get(), 1) != 0) {
        WriteTrace(TraceLevel::General, "Fmill:IN FT listen failed cause %d", LastWinsockError());
        return false;
    }
    *out = std::move(fd);
    return true;
}

void closeListener(platform::UniqueFd& fd, const char* family) {
    if (!fd) return;
    if (::shutdown(fd.get(), SHUT_RDWR) != 0 && errno != ENOTCONN)
        WriteTrace(TraceLevel::General, "FMV2:RM shutdown error %d on sock %s %d", LastWinsockError(), family,
                   fd.get());
    WriteTrace(TraceLevel::Detail, "FMV2:RM socket %d has been closed", fd.get());
    fd.reset();
}

void listenLoop(platform::UniqueFd* listeners, int count, const ServeSettings& s) {
    std::vector<std::uint8_t> buffer(kBlockSize);  // the serving thread's only buffer
    for (;;) {
        pollfd p[2] = {{listeners[0].get(), POLLIN, 0}, {count > 1 ? listeners[1].get() : -1, POLLIN, 0}};
        const int rc = ::poll(p, static_cast<nfds_t>(count), kListenWaitMs);
        if (g_bFileReceiverStop.load()) return;
        if (rc == 0 || (rc < 0 && errno == EINTR)) continue;
        if (rc < 0) {
            WriteTrace(TraceLevel::General, "Fmill:IN FT Recv TCP Thread WaitForSingleObject error %d",
                       LastWinsockError());
            PostFileTransferMessage(145);
            return;
        }
        const int which = (p[0].revents & POLLIN) != 0 ? 0 : 1;
        if ((p[which].revents & POLLIN) == 0) {
            WriteTrace(TraceLevel::Socket, "Fmill:IN FT Recv unexpected event x%x", p[which].revents);
            ::poll(nullptr, 0, 100);  // an error state stays signalled: no spinning on it
            continue;
        }
        if (!DownLoadRemoteExists()) {
            // The window comes with the main dialog; the call waits in the backlog meanwhile.
            ::poll(nullptr, 0, 100);
            continue;
        }
        g_FileReceiverState = FileReceiverState::Serving;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        platform::UniqueFd fd(::accept4(listeners[which].get(), reinterpret_cast<sockaddr*>(&peer), &peerLen,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            WriteTrace(TraceLevel::General, "FMV2:RM Accept failed cause %d", LastWinsockError());
            g_FileReceiverState = FileReceiverState::Listening;
            continue;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:IN FT Incoming call accepted");
        Transfer(std::move(fd), s, buffer).Run(peerText(peer));
        g_FileReceiverState = FileReceiverState::Listening;
    }
}

}  // namespace

ServeSettings ReadServeSettings() {
    ServeSettings s;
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
        if (ipv6) count = openListener(AF_INET6, settings, &listeners[1]) ? 2 : 0;
    }
    if (count > 0) listenLoop(listeners, count, settings);
    PostDownLoadRemote([](DownLoadRemote& w) { w.hide(); });
    closeListener(listeners[0], "IPv4");
    closeListener(listeners[1], "IPv6");
    WriteTrace(TraceLevel::Socket, "Ending receiver thread File Transfer");
    g_FileReceiverState = FileReceiverState::Stopped;
}

FileReceiver::~FileReceiver() { StopAndJoin(); }

bool FileReceiver::Start(const ServeSettings& settings) {
    std::lock_guard lock(m_lock);
    if (g_FileReceiverState.load() != FileReceiverState::Stopped) return false;
    if (m_thread.joinable()) m_thread.join();  // ended: it set Stopped as its last step
    g_bFileReceiverStop = 0;
    g_FileReceiverState = FileReceiverState::Starting;
    m_port = settings.port;
    m_thread = std::jthread([settings] { FileReceivingThread(settings); });
    return true;
}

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

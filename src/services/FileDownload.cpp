/*
 * Runs one download from start to end: temporary file first, then connection, request, answer,
 * data, acknowledgement, and last the rename to the local name. Run drives the steps; a step that
 * returns false ends the download, and messages for the user are collected on the way and handed
 * over together in the Finish call. The global abort flag is the stop signal, looked at between
 * short waits for data, and it is also set here when the exchange or the rename fails. The data is
 * complete when the count of bytes received reaches the announced size. Socket and temporary file
 * are given up before Finish is called.
 */
#include "services/FileDownload.h"

#include "common/Trace.h"
#include "core/AddressText.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/WinsockErrors.h"
#include "engine/net/SocketIo.h"
#include "platform/Clock.h"
#include "platform/ReplacingFile.h"
#include "services/FileTransferWire.h"
#include "services/TransferSockets.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetransfer;

namespace {

constexpr const char* kSide = "Fmill:FT";
// While the thread waits for data, a Stop is noticed within about this time.
constexpr int kAbortPollMs = 100;
constexpr std::uint64_t kProgressPeriodNs = 100'000'000;
constexpr std::uint32_t kAfterAckMs = 200;

// The text of message 131 serves as the format and must take a string and then an int. The result
// is cut at 599 characters.
std::string format131(const std::string& path, int err) {
    char text[600];
    std::snprintf(text, sizeof text, MessageText(131), path.c_str(), err);
    return text;
}

// The state of a single download. An object is run once, since its counters and messages are not
// reset; job and view are held by reference and must outlive Run.
class Download {
public:
    Download(const DownloadJob& job, DownloadView& view) : m_job(job), m_view(view) {}

    void Run() {
        WriteTrace(TraceLevel::Detail, "Starting File send thread");
        g_bDownloadDone = 0;
        // A bad local path ends the download before any connection is made. The rename waits until
        // the whole exchange has succeeded.
        if (CreateTemporary()) {
            if (Exchange()) Commit();
            else g_bDownloadAbort = 1;
        }
        // Reached on success and failure alike; CloseSocket copes with a socket that was never
        // made.
        CloseSocket();
        m_temp.discard();  // after a commit there is nothing left to remove
        WriteTrace(TraceLevel::Detail, "Ending thread File Transfer");
        // The done flag is set by Commit alone, so a failed rename is reported as not done
        // although the peer has its acknowledgement. The list is moved out, so no message can be
        // added after this.
        m_view.Finish(g_bDownloadDone != 0, std::move(m_messages));
    }

private:
    // Only queues; nothing is displayed until Finish hands the list over.
    void Show(int id) { m_messages.push_back({MessageText(id), MessageIcon::Error}); }
    bool Aborted() const { return g_bDownloadAbort != 0; }

    // Refuses an empty path (ENOENT), a trailing slash, and an existing entry that is not a
    // regular file, because the rename at the end would put a file in its place. stat follows
    // symbolic links, so a link to a regular file passes this check.
    bool CreateTemporary() {
        const std::string& local = m_job.localPath;
        struct stat existing {};
        const bool exists = !local.empty() && ::stat(local.c_str(), &existing) == 0;
        if (local.empty() || local.back() == '/' || (exists && !S_ISREG(existing.st_mode))) {
            // A folder is EISDIR; a FIFO or a device, which a file never replaces, is EINVAL.
            const int err = local.empty()                                          ? ENOENT
                            : local.back() == '/' || (exists && S_ISDIR(existing.st_mode)) ? EISDIR
                                                                                   : EINVAL;
            m_messages.push_back({format131(local, err), MessageIcon::Error});
            return false;
        }
        // Hidden beside the local file: ".<name>.XXXXXX", cut to the folder's name limit.
        if (const int err = m_temp.create(local, "."); err != 0) {
            m_messages.push_back({format131(local, err), MessageIcon::Error});
            return false;
        }
        // Made 0600; the file the user gets keeps the mode of the one it replaces.
        ::fchmod(m_temp.fd(), exists ? (existing.st_mode & 07777) : 0644);
        WriteTrace(TraceLevel::Detail, "Fmill:FT Destination file '%s' has been opened", local.c_str());
        return true;
    }

    bool Connect() {
        ResolvedAddress peer;
        const int family = m_job.ipv6 ? AF_INET6 : AF_INET;
        int err = 0;
        m_socket = CreateEngineSocket(family, SOCK_STREAM, IPPROTO_TCP, &err);
        if (!m_socket) {
            WriteTrace(TraceLevel::General, "Fmill:FT Can't create TCP soket cause %d", err);
            return false;
        }
        // Set before connect, because TCP agrees on window scaling during the handshake and a
        // larger receive buffer set later could not be fully used.
        if (!SetTransferBuffers(m_socket.get(), m_job.sendBuffer, m_job.receiveBuffer, kSide)) return false;
        const int on = 1;
        // Keepalive lets the kernel notice a peer that vanished while the connection is idle.
        if (::setsockopt(m_socket.get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            WriteTrace(TraceLevel::General, "Fmill:FT SO_KEEPALIVE returns error %d on socket %d", LastWinsockError(),
                       m_socket.get());
            return false;
        }
        // Stop stays off during the name lookup and the connection attempt; both ways out below
        // switch it on again.
        m_view.SetStopEnabled(false);
        const bool resolved =
            ResolveHostAddress(m_job.host.c_str(), m_job.port, true, &peer, nullptr, m_job.ipv6 ? 1 : 0);
        if (!resolved) {
            // No connection attempt; the request's send finds the socket unconnected.
            m_view.SetStopEnabled(true);
            ReportSendError(Wsa::kNotConnected, &m_messages);
            return false;
        }
        if (family == AF_INET6) {
            WriteTrace(TraceLevel::General, "Fmill:FT Sending connect TCP on socket %d to %s port %d", m_socket.get(),
                       m_job.host.c_str(), m_job.port);
        } else {
            // Points at the address bytes in network order, so a[0] is the first number of the
            // dotted form on any machine.
            const auto* a = reinterpret_cast<const unsigned char*>(
                &reinterpret_cast<const sockaddr_in&>(peer.addr).sin_addr.s_addr);
            WriteTrace(TraceLevel::General, "Fmill:FT Sending connect TCP on socket %d to %d.%d.%d.%d port %d",
                       m_socket.get(), a[0], a[1], a[2], a[3], m_job.port);
        }
        // The lambda lets the abort flag end the attempt before the connect timeout. A stopped
        // attempt leaves without a message, a failed one shows 132.
        const ConnectResult r = ConnectSocket(m_socket.get(), reinterpret_cast<const sockaddr*>(&peer.addr),
                                              peer.addrLen, m_job.connectTimeoutMs,
                                              [] { return g_bDownloadAbort != 0; }, &err);
        m_view.SetStopEnabled(true);
        if (r == ConnectResult::Stopped) return false;
        if (r != ConnectResult::Connected) {
            Show(132);
            WriteTrace(TraceLevel::General, "Fmill:FT Can't connect TCP socket %d cause %d ", m_socket.get(), err);
            return false;
        }
        // An abort raised just as the connection came up still ends the download here.
        return !Aborted();
    }

    // Waits for data until T passes without any, checking Stop between short waits.
    enum class Wait { Data, Stopped, TimedOut, Failed };
    // The deadline is set anew on each call, so a slow transfer goes on as long as some bytes
    // arrive within T. The clock is read after poll, so even a timeout of 0 gets one short wait.
    Wait WaitReadable() {
        const std::uint64_t deadline = platform::NowNs() + static_cast<std::uint64_t>(g_FileTransferTimeoutMs) * 1'000'000;
        for (;;) {
            if (Aborted()) return Wait::Stopped;
            pollfd p{m_socket.get(), POLLIN, 0};
            const int rc = ::poll(&p, 1, kAbortPollMs);
            // Also true for an error or a hang-up on the socket; the recv that follows reports
            // those.
            if (rc > 0) return Wait::Data;
            if (rc < 0 && errno != EINTR) {
                m_waitError = LastWinsockError();
                return Wait::Failed;
            }
            if (platform::NowNs() >= deadline) return Wait::TimedOut;
        }
    }

    // The common answer to a wait that brought no data; false always.
    bool WaitFailed(Wait w) {
        // Stopped matches neither branch, so a Stop by the user adds no message.
        if (w == Wait::TimedOut) {
            WriteTrace(TraceLevel::General, "Fmill:FT timeout");
            Show(136);
        } else if (w == Wait::Failed) {
            ReportSendError(m_waitError, &m_messages);
        }
        return false;
    }

    bool Send(const void* data, std::size_t len) {
        std::size_t sent = 0;
        int err = 0;
        const IoResult r = SendWhole(m_socket.get(), data, len, nullptr, 0, g_FileTransferTimeoutMs, &sent, &err);
        // A complete send still counts as failed when the abort flag is up by then, so that
        // Exchange goes no further.
        if (r == IoResult::Done) return !Aborted();
        if (r == IoResult::TimedOut) {
            WriteTrace(TraceLevel::General, "Fmill:FT timeout");
            Show(136);
        } else {
            ReportSendError(err, &m_messages);
        }
        return false;
    }

    // True means the peer was told that everything arrived, after the data was synced; only then
    // may Run commit. On false the temporary file is thrown away.
    bool Exchange() {
        if (!Connect()) return false;
        WriteTrace(TraceLevel::Detail, "Fmill:FT Request the remote file size");
        const auto request = buildRequest(m_job.remotePath);
        if (!request) return false;  // the dialog refuses such names; nothing to ask for
        if (!Send(request->data(), request->size())) return false;

        WriteTrace(TraceLevel::Detail, "Fmill:FT Waiting answer from the remote");
        std::size_t got = 0;
        while (got < kAnswerSize) {
            const Wait w = WaitReadable();
            if (w != Wait::Data) return WaitFailed(w);
            // recv may fill the whole buffer, not just the answer, so got can pass kAnswerSize
            // when file data follows closely.
            const ssize_t n = ::recv(m_socket.get(), m_buffer.data() + got, m_buffer.size() - got, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) {
                ReportSendError(LastWinsockError(), &m_messages);
                return false;
            }
            if (n == 0) {
                // A close with nothing read is reported as a closed connection, one in the middle
                // of the answer as a malformed answer (139).
                if (got == 0) {
                    ReportConnectionClosed(&m_messages);
                    return false;
                }
                break;  // a short answer: a protocol error below
            }
            got += static_cast<std::size_t>(n);
        }
        const ParsedAnswer answer = parseAnswer(std::span<const std::uint8_t>(m_buffer.data(), got));
        // Both break the protocol and show the same message; only the trace tells them apart.
        // NotOpen below is a well-formed refusal by the peer.
        if (answer.error == AnswerError::Short || answer.error == AnswerError::WrongCode) {
            Show(139);
            if (answer.error == AnswerError::Short)
                WriteTrace(TraceLevel::General, "Fmill:File transfer read size %d / %d", static_cast<int>(got), 8);
            else
                WriteTrace(TraceLevel::General, "Fmill:File transfer command code %d unknown", answer.code);
            return false;
        }
        if (answer.error == AnswerError::NotOpen) {
            Show(141);
            WriteTrace(TraceLevel::General, "Fmill:File transfer res code %d", answer.status);
            return false;
        }
        m_size = answer.size;
        m_view.SetProgress(0);
        // Bytes after the answer are the first data; none beyond the announced size is kept.
        const std::size_t early = std::min<std::size_t>(got - kAnswerSize, m_size);
        // With got = kAnswerSize + 10 and a size of 6, early is 6 and the other 4 bytes are
        // dropped. Write counts these bytes, so ReceiveData asks only for the rest.
        if (early > 0 && !Write(m_buffer.data() + kAnswerSize, early)) return false;
        // For a size of 0 the loop inside does not run, and an empty file is acknowledged and
        // committed.
        if (!ReceiveData()) return false;

        // Synced before the acknowledgement, so that the peer does not hear of success while the
        // data could still fail to reach the disk.
        if (::fsync(m_temp.fd()) != 0) {
            Show(142);
            WriteTrace(TraceLevel::General, "Fmill:File transfer Write error %d", errno);
            return false;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:FT sending the acknowledge to the remote");
        const std::uint8_t ack = kAckPositive;
        if (!Send(&ack, 1)) return false;
        // Keeps the connection open a little after the acknowledgement went out; the rename and
        // the close come after it.
        SleepMs(kAfterAckMs);
        return true;
    }

    bool ReceiveData() {
        WriteTrace(TraceLevel::Detail, "Fmill:File Starting to receive the file");
        while (m_received < m_size) {
            const Wait w = WaitReadable();
            if (w != Wait::Data) return WaitFailed(w);
            // Never more than is still owed: with 90 of 100 bytes received, want is at most 10, so
            // m_received ends exactly at m_size.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, m_size - m_received));
            const ssize_t n = ::recv(m_socket.get(), m_buffer.data(), want, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) {
                ReportSendError(LastWinsockError(), &m_messages);
                return false;
            }
            if (n == 0) {
                ReportConnectionClosed(&m_messages);
                return false;
            }
            if (!Write(m_buffer.data(), static_cast<std::size_t>(n))) return false;
        }
        return true;
    }

    // Stores the whole of data however write() splits it, then counts it and reports progress. It
    // also returns false when an abort came meanwhile, although the bytes were written.
    bool Write(const std::uint8_t* data, std::size_t len) {
        std::size_t done = 0;
        while (done < len) {
            const ssize_t n = ::write(m_temp.fd(), data + done, len - done);
            if (n < 0 && errno == EINTR) continue;
            // A write() that takes nothing is handled as a full disk; going round again could loop
            // forever.
            if (n <= 0) {
                Show(142);
                WriteTrace(TraceLevel::General, "Fmill:File transfer Write error %d", n < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        m_received += len;
        if (Aborted()) return false;
        // m_size is not 0 here, since Write is not called for an empty file.
        const int percent = progressPercent(m_received, m_size);
        const std::uint64_t now = platform::NowNs();
        // The final block gets its report however soon it follows the one before, so the bar is
        // not left short of the end.
        if (m_received == m_size || now - m_lastProgressNs >= kProgressPeriodNs) {
            m_lastProgressNs = now;
            m_view.SetProgress(percent);
        }
        WriteTrace(TraceLevel::Detail, "Fmill:File transfer rec %d %% %llu / %u", percent,
                   static_cast<unsigned long long>(m_received), m_size);
        return true;
    }

    // The whole file arrived and was acknowledged: it takes the local name.
    void Commit() {
        // The exchange is over by now, so a failed rename is known on this side only. The done
        // flag then stays 0.
        if (const int err = m_temp.commit(); err != 0) {
            g_bDownloadAbort = 1;
            Show(142);
            WriteTrace(TraceLevel::General, "Fmill:File transfer Write error %d", err);
            return;
        }
        g_bDownloadDone = 1;
    }

    void CloseSocket() {
        if (!m_socket) return;
        WriteTrace(TraceLevel::Detail, "Fmill:FT disconnecting socket %d", m_socket.get());
        CloseTransferSocket(m_socket, kSide);
    }

    const DownloadJob& m_job;
    DownloadView& m_view;
    std::vector<PendingMessage> m_messages;
    platform::UniqueFd m_socket;
    platform::ReplacingFile m_temp;
    std::uint32_t m_size = 0;
    // Wider than the announced size, so adding a block cannot wrap it.
    std::uint64_t m_received = 0;
    std::uint64_t m_lastProgressNs = 0;
    int m_waitError = 0;
    std::array<std::uint8_t, kBlockSize> m_buffer{};
};

}  // namespace

// The object, with its buffer of kBlockSize bytes, lies on the thread's stack; a larger block size
// needs a stack to match.
void FileDownloadThread(const DownloadJob& job, DownloadView& view) { Download(job, view).Run(); }

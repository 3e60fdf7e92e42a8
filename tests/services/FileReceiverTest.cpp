/*
 * Starts the real serving side on a free port and talks to it over sockets, either byte by byte or
 * through the real downloader. A test puts files into the served folder, calls startServing,
 * connects and compares what comes back; the state, the progress window and the collected message
 * boxes show how the server fared. The serving side is one shared object running on its own
 * thread, so what it does is waited for, not assumed, and TearDown must stop it before the next
 * test.
 */
#include "services/DownLoadRemote.h"
#include "services/FileReceiver.h"
#include "services/FileTransfer.h"
#include "services/FileTransferWire.h"

#include "TempEnv.h"
#include "TestPorts.h"
#include "TransferPeer.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <thread>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answer code 2, status 255 and a zero size. A refused caller gets these eight bytes and then the
// close, so the result of ask() can be compared with them directly.
const std::vector<std::uint8_t> kRefused = {2, 255, 0, 0, 0, 0, 0, 0};

class ServeTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_root = m_env.file("served");
        ::mkdir(m_root.c_str(), 0755);
        m_settings.port = fmtest::freePort();
        ASSERT_NE(m_settings.port, 0);
        m_settings.root = m_root;
        // The window has to exist before a call can be answered;
        // ACallBeforeTheProgressWindowWaitsForIt takes it away again to show this.
        CreateDownLoadRemote();
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        // The serving thread is joined first, because it reports to the window destroyed next and
        // can raise message boxes through the sink, which captures this fixture.
        TheFileReceiver().StopAndJoin();
        DestroyDownLoadRemote();
        SetMessageBoxSink(nullptr);
        // Runs events that are still queued now, so that they do not spill into the next test.
        QCoreApplication::processEvents();
    }
    void startServing() {
        // A failed ASSERT in here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(TheFileReceiver().Start(m_settings));
        ASSERT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Listening; }));
    }
    // Connects once the listener is bound (it binds right after the state turned Listening).
    int connect(const std::string& address = "127.0.0.1") {
        // Up to 200 tries with 10 ms between them give the listener about two seconds before -1 is
        // returned.
        for (int i = 0; i < 200; ++i) {
            const int fd = fttest::connectTo(address, m_settings.port);
            if (fd >= 0) return fd;
            QThread::msleep(10);
        }
        return -1;
    }
    // One exchange: the request for `path`, then everything until the server closes.
    std::vector<std::uint8_t> ask(const std::string& path, std::size_t limit = 1 << 20) {
        // No acknowledgement is sent, so this suits exchanges that the server ends by itself, such
        // as a refusal. The checks are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        const int fd = connect();
        EXPECT_GE(fd, 0);
        const auto req = fttest::request(path);
        EXPECT_TRUE(fttest::sendAll(fd, req.data(), req.size()));
        // Tells an end by the server's close apart from a read that ended for another reason.
        bool closed = false;
        auto got = fttest::readUntilClose(fd, limit, &closed);
        EXPECT_TRUE(closed) << path;
        ::close(fd);
        return got;
    }
    // A whole transfer of `path` with a positive acknowledgement; the file's bytes.
    std::vector<std::uint8_t> fetch(const std::string& path, const std::string& address = "127.0.0.1") {
        const int fd = connect(address);
        EXPECT_GE(fd, 0);
        const auto req = fttest::request(path);
        EXPECT_TRUE(fttest::sendAll(fd, req.data(), req.size()));
        const auto answer = fttest::readExactly(fd, 8);
        EXPECT_EQ(answer.size(), 8u);
        // A short or refusing answer gives an empty result without an acknowledgement. A served
        // empty file gives the same, so fetch() cannot tell the two apart.
        if (answer.size() != 8 || answer[1] != 0) {
            ::close(fd);
            return {};
        }
        // The size is in bytes 4 to 7, lowest first. The top byte is cast before the shift because
        // a value of 128 or more, moved up 24 bits as an int, would not fit.
        const std::uint32_t size = answer[4] | answer[5] << 8 | answer[6] << 16 | static_cast<std::uint32_t>(answer[7]) << 24;
        auto data = fttest::readExactly(fd, size);
        // 3 acknowledges a good transfer; a test below sends 4 for a bad one.
        const std::uint8_t ack = 3;
        EXPECT_TRUE(fttest::sendAll(fd, &ack, 1));
        ::close(fd);
        return data;
    }
    int boxesWith(int id) const {
        int n = 0;
        // Compares whole texts, so it counts only messages that are shown without values filled
        // in.
        for (const auto& b : m_boxes) n += b == MessageText(id);
        return n;
    }

    std::string m_root;
    ServeSettings m_settings;
    std::vector<std::string> m_boxes;
};

TEST_F(ServeTest, RefusedPathsGetStatus255AndAClose) {
    // The file lies beside the served folder, not in it. "../secret.txt" and the link "escape"
    // both lead to it, and both must look to the caller just like a name that does not exist.
    fttest::writeFile(m_env.file("secret.txt"), fttest::randomBytes(20));
    ::symlink(m_env.file("secret.txt").c_str(), (m_root + "/escape").c_str());
    ::mkfifo((m_root + "/pipe").c_str(), 0644);
    startServing();
    for (const char* path : {"missing.bin", "../../etc/passwd", "/etc/shadow", "escape", "pipe", "../secret.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ask(path), kRefused);
    }
    // A refusal is told to the caller alone, with no message box on the serving side.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ServeTest, BadRequestsCloseUnansweredAndTheNextIsServed) {
    const auto bytes = fttest::randomBytes(3000);
    fttest::writeFile(m_root + "/f.bin", bytes);
    startServing();

    // Sends the bytes as given and returns what came back before the close, so an empty result
    // means that the request was dropped without an answer.
    auto sendRaw = [this](std::vector<std::uint8_t> raw) {
        const int fd = connect();
        EXPECT_TRUE(fttest::sendAll(fd, raw.data(), raw.size()));
        bool closed = false;
        const auto got = fttest::readUntilClose(fd, 1024, &closed);
        ::close(fd);
        EXPECT_TRUE(closed);
        return got;
    };
    auto req = fttest::request("f.bin");
    // A request is exactly 261 bytes. One more spoils it, although the first 261 are a valid
    // request for an existing file.
    auto longer = req;
    longer.push_back(0);
    EXPECT_TRUE(sendRaw(longer).empty()) << "262 bytes";
    auto code2 = req;
    code2[0] = 2;
    EXPECT_TRUE(sendRaw(code2).empty()) << "code 2";
    // The code byte and 260 letters fill the request completely, leaving no zero to end the path.
    std::vector<std::uint8_t> noZero(261, 'a');
    noZero[0] = 1;
    EXPECT_TRUE(sendRaw(noZero).empty()) << "path without zero";
    // sendRaw keeps its socket open while it reads, so the close has to come from the server
    // giving up on the last byte.
    EXPECT_TRUE(sendRaw(std::vector<std::uint8_t>(req.begin(), req.end() - 1)).empty()) << "260 bytes, then silence";

    // A request in pieces is collected.
    const int fd = connect();
    ASSERT_TRUE(fttest::sendAll(fd, req.data(), 100));
    // The pause lets the first 100 bytes arrive alone, before the other 161.
    QThread::msleep(50);
    ASSERT_TRUE(fttest::sendAll(fd, req.data() + 100, req.size() - 100));
    const auto answer = fttest::readExactly(fd, 8);
    // The size bytes B8 0B 00 00 are 0x0BB8, which is 3000.
    EXPECT_EQ(answer, (std::vector<std::uint8_t>{2, 0, 0, 0, 0xB8, 0x0B, 0, 0}));
    EXPECT_EQ(fttest::readExactly(fd, bytes.size()), bytes);
    ::close(fd);

    // The caller above closed without acknowledging. This fetch shows that neither that nor the
    // bad requests keep the server from its next caller.
    EXPECT_EQ(fetch("f.bin"), bytes);
}

TEST_F(ServeTest, PeerClosingMidDataEndsTheTransfer) {
    // 20 << 20 is 20971520 bytes, far more than has been read when the caller closes after 100008,
    // so the server still has data to send at that point.
    const auto big = fttest::randomBytes(20 << 20);
    fttest::writeFile(m_root + "/big.bin", big);
    const auto small = fttest::randomBytes(100, 3);
    fttest::writeFile(m_root + "/small.bin", small);
    startServing();
    const int fd = connect();
    const auto req = fttest::request("big.bin");
    ASSERT_TRUE(fttest::sendAll(fd, req.data(), req.size()));
    EXPECT_EQ(fttest::readExactly(fd, 8 + 100000).size(), 8u + 100000u);
    ::close(fd);
    // The state turns back to Listening only once the broken transfer has been given up; the small
    // file then proves that the server still works.
    EXPECT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Listening; }));
    EXPECT_EQ(fetch("small.bin"), small);
}

// Callers that half-close right after sending, while another transfer holds the serving side:
// the one whose request came whole is answered, the one cut short by its close is not.
TEST_F(ServeTest, AWholeRequestBeforeAHalfCloseIsAnswered) {
    const auto busy = fttest::randomBytes(1000, 5);
    fttest::writeFile(m_root + "/busy.bin", busy);
    const auto small = fttest::randomBytes(100, 3);
    fttest::writeFile(m_root + "/small.bin", small);
    startServing();
    const int first = connect();
    ASSERT_GE(first, 0);
    const auto busyRequest = fttest::request("busy.bin");
    ASSERT_TRUE(fttest::sendAll(first, busyRequest.data(), busyRequest.size()));
    // Reading all 1008 bytes, the answer and the file, makes sure that the server has nothing left
    // to send to this caller.
    ASSERT_EQ(fttest::readExactly(first, 8 + busy.size()).size(), 8 + busy.size());
    // The serving side now waits for the first caller's acknowledgement.
    const auto req = fttest::request("small.bin");
    const int whole = connect();
    const int cut = connect();
    ASSERT_TRUE(whole >= 0 && cut >= 0);
    ASSERT_TRUE(fttest::sendAll(whole, req.data(), req.size()));
    // One byte short: 260 of 261.
    ASSERT_TRUE(fttest::sendAll(cut, req.data(), req.size() - 1));
    // Shutting down only the sending direction gives the server an end of input, while both
    // callers can still read a reply.
    ASSERT_EQ(::shutdown(whole, SHUT_WR), 0);
    ASSERT_EQ(::shutdown(cut, SHUT_WR), 0);
    // A negative acknowledgement also ends the first transfer, which frees the serving side for
    // the two waiting callers.
    const std::uint8_t negative = 4;
    ASSERT_TRUE(fttest::sendAll(first, &negative, 1));
    ::close(first);

    EXPECT_EQ(fttest::readExactly(whole, 8), (std::vector<std::uint8_t>{2, 0, 0, 0, 100, 0, 0, 0}));
    EXPECT_EQ(fttest::readExactly(whole, small.size()), small);
    bool closed = false;
    EXPECT_TRUE(fttest::readUntilClose(cut, 1024, &closed).empty());
    EXPECT_TRUE(closed);
    ::close(whole);
    ::close(cut);
}

// Five calls that send their request a byte a second (each dropped after T, then calling again)
// hold no one up: a download every half second is answered within its T each time.
TEST_F(ServeTest, SlowRequestsDoNotHoldTheOtherCalls) {
    const auto bytes = fttest::randomBytes(30000);
    fttest::writeFile(m_root + "/n.bin", bytes);
    startServing();
    const int probe = connect();  // once it listens
    ASSERT_GE(probe, 0);
    ::close(probe);
    // Both atomics are shared with the slow threads by reference, so the threads must be joined
    // before this test returns.
    std::atomic<bool> over{false};
    std::atomic<int> slowCalls{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < 5; ++i)
        slow.emplace_back([&] {
            const auto req = fttest::request("n.bin");
            // The bound of 20 calls ends a thread even if over is not set, and a failed connect
            // uses up one of them.
            for (int call = 0; call < 20 && !over; ++call) {
                const int fd = fttest::connectTo("127.0.0.1", m_settings.port);
                if (fd < 0) continue;
                ++slowCalls;
                for (std::size_t b = 0; b < req.size() && !over; ++b) {
                    // MSG_NOSIGNAL turns a send to a connection that the server has dropped into
                    // an error instead of a SIGPIPE, which would end the process. The error ends
                    // this call and the next one begins. At a byte a second, the 261 bytes would
                    // take over four minutes.
                    if (::send(fd, &req[b], 1, MSG_NOSIGNAL) != 1) break;
                    // Ten short sleeps instead of one long one let the thread notice over within
                    // about 100 ms.
                    for (int k = 0; k < 10 && !over; ++k) QThread::msleep(100);
                }
                ::close(fd);
            }
        });
    // The downloads start only after five slow connections have been made, so they compete with
    // them from the beginning.
    ASSERT_TRUE(fttest::waitUntil([&] { return slowCalls >= 5; }, 10000));
    // The downloading side itself, which waits T for the answer to its request.
    DownloadJob job;
    job.remotePath = "n.bin";
    job.localPath = m_env.file("n.bin");
    job.host = "127.0.0.1";
    job.port = m_settings.port;
    constexpr int kDownloads = 14;  // seven seconds: longer than T, so slow calls come again
    int served = 0;
    for (int i = 0; i < kDownloads; ++i) {
        QThread::msleep(500);
        fttest::RecordingView view;
        fttest::runDownload(job, view);
        // Counts a download only if the view saw it finish and the bytes match. The file is
        // removed afterwards, so a later round cannot pass on an older copy.
        served += view.done && fttest::readFile(job.localPath) == bytes ? 1 : 0;
        ::unlink(job.localPath.c_str());
    }
    // Has to come before the joins, or they would wait for the threads to use up their calls.
    over = true;
    for (std::thread& t : slow) t.join();
    EXPECT_EQ(served, kDownloads);
    EXPECT_GT(slowCalls.load(), 5) << "slow calls were dropped after T and called again";
}

TEST_F(ServeTest, ProgressWindowShowsTheTransferAndHidesAtItsEnd) {
    const auto bytes = fttest::randomBytes(50000);
    fttest::writeFile(m_root + "/w.bin", bytes);
    startServing();
    EXPECT_EQ(fetch("w.bin"), bytes);
    DownLoadRemote* w = g_pDownLoadRemote.load();
    ASSERT_NE(w, nullptr);
    // A hidden window alone proves little, since it is also hidden before a transfer; a remaining
    // count of "0" shows that this one went through it. The window may lag behind the caller,
    // hence the wait.
    EXPECT_TRUE(fttest::waitUntil([w] { return !w->isVisible() && w->Field(DownLoadRemote::kRemaining) == "0"; }));
    EXPECT_EQ(w->Field(DownLoadRemote::kPeerAddress), "127.0.0.1");
    EXPECT_EQ(w->Field(DownLoadRemote::kPort), QString::number(m_settings.port));
    EXPECT_EQ(w->Field(DownLoadRemote::kPath), "w.bin");
    EXPECT_EQ(w->Field(DownLoadRemote::kSize), "50000");
}

TEST_F(ServeTest, ACallBeforeTheProgressWindowWaitsForIt) {
    fttest::writeFile(m_root + "/x.bin", fttest::randomBytes(10));
    // Undoes what SetUp did, so that the call arrives while there is no window.
    DestroyDownLoadRemote();
    QCoreApplication::processEvents();
    startServing();
    const int fd = connect();
    const auto req = fttest::request("x.bin");
    ASSERT_TRUE(fttest::sendAll(fd, req.data(), req.size()));
    // A condition that stays false makes this a plain wait of 300 ms, time enough for a premature
    // answer to arrive.
    fttest::waitUntil([] { return false; }, 300);
    std::uint8_t byte;
    // With MSG_DONTWAIT a negative result means that nothing has come. An answer would give 1 and
    // a close 0, so both fail the check.
    EXPECT_LT(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "answered before the window existed";
    EXPECT_EQ(GetFileReceiverState(), FileReceiverState::Listening);
    CreateDownLoadRemote();
    EXPECT_EQ(fttest::readExactly(fd, 8).size(), 8u);
    ::close(fd);
}

TEST_F(ServeTest, TwentyMegabytesArriveOverBothFamilies) {
    const auto bytes = fttest::randomBytes(20 << 20, 11);
    fttest::writeFile(m_root + "/twenty.bin", bytes);
    startServing();
    std::vector<std::pair<std::string, bool>> peers = {{"127.0.0.1", false}};
    // IPv6 is tried only where the machine has the loopback address, so the test also passes
    // without it.
    if (fttest::haveIPv6Loopback()) peers.push_back({"::1", true});
    for (const auto& [host, ipv6] : peers) {
        SCOPED_TRACE(host);
        DownloadJob job;
        job.remotePath = "twenty.bin";
        // A name for each family keeps the second comparison from reading the first file, and the
        // shared start "got-" lets one search cover both temporary names.
        job.localPath = m_env.file("got-" + std::string(ipv6 ? "6" : "4") + ".bin");
        job.host = host;
        job.ipv6 = ipv6;
        job.port = m_settings.port;
        fttest::RecordingView view;
        fttest::runDownload(job, view);
        EXPECT_TRUE(view.done);
        EXPECT_TRUE(view.messages.empty()) << (view.messages.empty() ? "" : view.messages[0].text);
        EXPECT_EQ(fttest::readFile(job.localPath), bytes);
        // Stops the test here if no progress was reported, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(view.progress.empty());
        EXPECT_EQ(view.progress.back(), 100);
        // Repeated values are allowed: 10, 10, 11 passes, while 11, 10 fails.
        EXPECT_TRUE(std::is_sorted(view.progress.begin(), view.progress.end()));
        EXPECT_TRUE(fttest::filesStartingWith(m_env.path(), ".got-").empty());
    }
}

TEST_F(ServeTest, EmptyFileIsAnnouncedAndAcknowledged) {
    fttest::writeFile(m_root + "/empty.bin", {});
    startServing();
    const int fd = connect();
    const auto req = fttest::request("empty.bin");
    ASSERT_TRUE(fttest::sendAll(fd, req.data(), req.size()));
    // Status 0 with size 0 means an open but empty file, unlike the refusal with 255. The
    // acknowledgement is sent even though no data follows.
    EXPECT_EQ(fttest::readExactly(fd, 8), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
    const std::uint8_t ack = 3;
    ASSERT_TRUE(fttest::sendAll(fd, &ack, 1));
    ::close(fd);
    EXPECT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Listening; }));
}

// Holds `port` on the IPv4 any-address, listening.
int holdPort(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // A failed socket() ends here too, because bind on -1 fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ServeTest, PortInUseShows144Once) {
    const int holder = holdPort(m_settings.port);
    ASSERT_GE(holder, 0);
    // Start succeeds although the port is taken; the failure to bind shows afterwards, as the
    // state Stopped.
    ASSERT_TRUE(TheFileReceiver().Start(m_settings));
    EXPECT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Stopped; }));
    // Waits a little longer so that a second message box would still be counted.
    fttest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(boxesWith(144), 1);
    EXPECT_EQ(m_boxes.size(), 1u);
    ::close(holder);
}

TEST_F(ServeTest, PortInUseIsQuietAfterACommandLineOption) {
    const int holder = holdPort(m_settings.port);
    ASSERT_GE(holder, 0);
    m_settings.quietPortInUse = true;
    ASSERT_TRUE(TheFileReceiver().Start(m_settings));
    EXPECT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Stopped; }));
    // Gives a late message box time to appear before the list is checked for being empty.
    fttest::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(m_boxes.empty());
    ::close(holder);
}

TEST_F(ServeTest, StopEndsTheListenerAndAStartResumes) {
    startServing();
    EXPECT_FALSE(TheFileReceiver().Start(m_settings)) << "one serving thread at most";
    EXPECT_TRUE(StopFileReceivingAndWait());
    EXPECT_EQ(GetFileReceiverState(), FileReceiverState::Stopped);
    EXPECT_EQ(g_bFileReceiverStop.load(), 1) << "the request stays until the next start";
    fttest::writeFile(m_root + "/r.bin", fttest::randomBytes(5));
    // Starts again with the same settings, so the first listener must have released the port by
    // now.
    startServing();
    EXPECT_EQ(g_bFileReceiverStop.load(), 0);
    // randomBytes gives the same bytes for the same arguments, so the content need not be kept.
    EXPECT_EQ(fetch("r.bin"), fttest::randomBytes(5));
}

}  // namespace

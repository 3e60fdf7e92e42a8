/*
 * Runs downloads, mostly against a fake server that plays a script on its own thread, and checks
 * what ends up on disk and in the view. A test builds a job for the server's port and passes it to
 * runDownload, which reports done, messages, progress and stop states to a RecordingView; the
 * local file is compared afterwards. Values that a script writes may be read only after finish().
 * A download that fails or is stopped must leave an existing local file as it was and no temporary
 * file beside it.
 */
#include "services/FileDownload.h"
#include "services/FileTransferWire.h"

#include "TempEnv.h"
#include "TestPorts.h"
#include "TransferPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Copies the fixed-size answer into a vector, so that a script can append file data to it or
// change its bytes before sending.
std::vector<std::uint8_t> answerWith(std::uint8_t status, std::uint32_t size) {
    const auto a = filetransfer::buildAnswer(status, size);
    return {a.begin(), a.end()};
}

class DownloadTest : public fmtest::TempEnvTest {
protected:
    DownloadJob job(std::uint16_t port, const std::string& local = "local.bin") {
        DownloadJob j;
        j.remotePath = "remote/file.bin";
        j.localPath = m_env.file(local);
        j.host = "127.0.0.1";
        j.port = port;
        return j;
    }
    // Looks for names made of a dot, the target's name and another dot, so it covers only jobs
    // that keep the default local name of job().
    bool noTemporaryLeft() const { return fttest::filesStartingWith(m_env.path(), ".local.bin.").empty(); }
    fttest::RecordingView m_view;
};

TEST_F(DownloadTest, AnswerAndDataInOneSegmentAreWrittenInOrder) {
    const auto bytes = fttest::randomBytes(20000);
    std::uint8_t ack = 0;
    // The script uses bytes and ack by reference; both are declared before the server and so are
    // destroyed after it.
    fttest::FakeServer server([&](int fd, const std::vector<std::uint8_t>&) {
        auto first = answerWith(0, static_cast<std::uint32_t>(bytes.size()));
        // The first 5000 file bytes travel behind the 8-byte answer in one send of 5008 bytes. A
        // receiver that reads past the answer has to keep the surplus as the start of the file;
        // the other 15000 bytes follow separately.
        first.insert(first.end(), bytes.begin(), bytes.begin() + 5000);
        fttest::sendAll(fd, first.data(), first.size());
        fttest::sendAll(fd, bytes.data() + 5000, bytes.size() - 5000);
        const auto a = fttest::readExactly(fd, 1);
        // An empty read means that no acknowledgement came, and 0 keeps that apart from the 3
        // expected below.
        ack = a.empty() ? 0 : a[0];
    });
    ASSERT_TRUE(server.ok());
    const DownloadJob j = job(server.port());
    fttest::runDownload(j, m_view);
    EXPECT_TRUE(m_view.done);
    EXPECT_TRUE(m_view.messages.empty());
    EXPECT_EQ(fttest::readFile(j.localPath), bytes);
    server.finish();  // the script wrote ack on its own thread
    EXPECT_EQ(ack, 3);
    EXPECT_EQ(server.request, fttest::request("remote/file.bin"));
    EXPECT_TRUE(noTemporaryLeft());
    EXPECT_EQ(m_view.stopStates, (std::vector<bool>{false, true})) << "Stop is off while connecting";
}

TEST_F(DownloadTest, BytesBeyondTheAnnouncedSizeAreNotWritten) {
    const auto bytes = fttest::randomBytes(30);
    fttest::FakeServer server([&](int fd, const std::vector<std::uint8_t>&) {
        // Announces 10 bytes but sends 30 behind the answer, so the receiver must stop at its
        // count even though the other 20 are already at hand.
        auto first = answerWith(0, 10);
        first.insert(first.end(), bytes.begin(), bytes.end());
        fttest::sendAll(fd, first.data(), first.size());
        // Keeps the script from ending before the downloader has acknowledged or closed.
        fttest::readExactly(fd, 1);
    });
    const DownloadJob j = job(server.port());
    fttest::runDownload(j, m_view);
    EXPECT_TRUE(m_view.done);
    EXPECT_EQ(fttest::readFile(j.localPath), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
}

TEST_F(DownloadTest, UnknownRemoteFileKeepsTheExistingLocalFile) {
    const auto old = fttest::randomBytes(77, 5);
    // The target gets known content first, so a download that truncated or replaced it would show
    // in the comparison below.
    fttest::writeFile(m_env.file("local.bin"), old);
    fttest::FakeServer server([](int fd, const std::vector<std::uint8_t>&) {
        const auto a = answerWith(255, 0);
        fttest::sendAll(fd, a.data(), a.size());
    });
    const DownloadJob j = job(server.port());
    fttest::runDownload(j, m_view);
    EXPECT_FALSE(m_view.done);
    EXPECT_EQ(m_view.texts(), (std::vector<std::string>{MessageText(141)}));
    EXPECT_EQ(fttest::readFile(j.localPath), old);
    EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(DownloadTest, StopMidDataShowsNothingAndLeavesNoTemporaryFile) {
    const auto old = fttest::randomBytes(12, 9);
    fttest::writeFile(m_env.file("local.bin"), old);
    std::atomic<bool> stopped{false};
    // Zero percent is passed over so that the stop falls after data has been counted; with 100000
    // bytes, one percent is 1000 bytes.
    m_view.onProgress = [&](int percent) {
        if (percent > 0) {
            g_bDownloadAbort = 1;  // the Stop button, while data arrives
            stopped = true;
        }
    };
    const auto bytes = fttest::randomBytes(100000);
    fttest::FakeServer server([&](int fd, const std::vector<std::uint8_t>&) {
        auto a = answerWith(0, static_cast<std::uint32_t>(bytes.size()));
        fttest::sendAll(fd, a.data(), a.size());
        // Only 40000 of the announced 100000 bytes are sent, so the download cannot complete
        // before the stop takes effect.
        fttest::sendAll(fd, bytes.data(), 40000);
        // Holding the connection open matters: if the server closed first, the download would end
        // with message 129, as in the closed_mid_data case, and not silently by the stop.
        fttest::readUntilClose(fd, 10);  // until the downloader goes
    });
    const DownloadJob j = job(server.port());
    fttest::runDownload(j, m_view);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(m_view.done);
    EXPECT_TRUE(m_view.messages.empty());
    EXPECT_EQ(fttest::readFile(j.localPath), old);
    EXPECT_TRUE(noTemporaryLeft());
}

// One way for the server to fail: script plays its side of the connection, and message is the
// number of the single text the view must then have received.
struct FailureCase {
    const char* name;
    std::function<void(int fd)> script;
    int message;
};

class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};
// No local file exists beforehand, so one found at localPath afterwards could only come from the
// failed download.
TEST_P(DownloadFailure, ShowsItsMessageAndWritesNothing) {
    const FailureCase& c = GetParam();
    fttest::FakeServer server([&](int fd, const std::vector<std::uint8_t>&) { c.script(fd); });
    const DownloadJob j = job(server.port());
    fttest::runDownload(j, m_view);
    EXPECT_FALSE(m_view.done);
    EXPECT_EQ(m_view.texts(), (std::vector<std::string>{MessageText(c.message)}));
    EXPECT_FALSE(fttest::fileExists(j.localPath));
    EXPECT_TRUE(noTemporaryLeft());
}
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailure, ::testing::Values(
    FailureCase{"closed_mid_data", [](int fd) {
        auto a = answerWith(0, 1000);
        fttest::sendAll(fd, a.data(), a.size());
        // Four bytes of the answer serve as filler data. The connection then ends 996 bytes short
        // of the announced 1000.
        fttest::sendAll(fd, a.data(), 4);
    }, 129},
    FailureCase{"closed_before_answer", [](int) {}, 129},
    FailureCase{"short_answer", [](int fd) {
        auto a = answerWith(0, 1000);
        // Five of the answer's eight bytes give 139, while a close before the first byte, as in
        // the case above, gives 129.
        fttest::sendAll(fd, a.data(), 5);
    }, 139},
    FailureCase{"wrong_answer_code", [](int fd) {
        auto a = answerWith(0, 1000);
        // An answer starts with 2, so a 7 there is rejected although length, status and size are
        // all well formed.
        a[0] = 7;
        fttest::sendAll(fd, a.data(), a.size());
    }, 139}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, RefusedConnectShows132) {
    // The port is taken from freePort() and no server is started on it, which makes the connect
    // fail.
    const DownloadJob j = job(fmtest::freePort());
    fttest::runDownload(j, m_view);
    EXPECT_EQ(m_view.texts(), (std::vector<std::string>{MessageText(132)}));
    EXPECT_FALSE(fttest::fileExists(j.localPath));
    EXPECT_TRUE(noTemporaryLeft());
}

// Message 131 names why the local file cannot be made: no such folder or name, a folder, or a
// FIFO or device that a file never replaces (left as it was).
TEST_F(DownloadTest, LocalFileThatCannotBeCreatedShows131WithItsReason) {
    const std::string fifo = m_env.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir(m_env.file("folder").c_str(), 0755);
    struct Case {
        const char* name;
        std::string local;
        int err;
    };
    // err is the errno value expected in the text. A trailing slash names a folder even where
    // nothing of that name exists, hence EISDIR and not ENOENT for "new/".
    const Case cases[] = {
        {"missing folder", m_env.file("no-such-folder/x.bin"), ENOENT},
        {"empty", "", ENOENT},
        {"folder", m_env.file("folder"), EISDIR},
        {"trailing slash", m_env.file("new") + "/", EISDIR},
        {"fifo", fifo, EINVAL},
        {"device", "/dev/null", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing listens on this port either, yet 131 is expected and not 132: the local file has
        // to be checked before the connection is tried.
        DownloadJob j = job(fmtest::freePort());
        j.localPath = c.local;
        fttest::RecordingView view;
        fttest::runDownload(j, view);
        char want[600];
        // Message 131 is a format string that takes the path and then the error number.
        std::snprintf(want, sizeof want, MessageText(131), c.local.c_str(), c.err);
        EXPECT_EQ(view.texts(), (std::vector<std::string>{want}));
        EXPECT_FALSE(view.done);
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    // Checking the type, not just that the name exists, shows that no regular file was moved over
    // the pipe.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fttest::filesStartingWith(m_env.path(), ".pipe.").empty());
}

}  // namespace

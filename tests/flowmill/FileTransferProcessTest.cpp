// File transfer between two running FlowmillV2 processes, each with its own settings, data
// folder, presence name, automation port and trace: one serves a folder, the other downloads
// through its File Downloading dialog (the menu command, then Start, with the fields of the
// context it loaded). Bytes compared on IPv4 and IPv6 loopback; refused and missing paths;
// the serving peer killed in the middle of a file; a port typed in the dialog; session ends
// while serving, while downloading and behind a failed download's box. And the listener's port
// at start-up: the
// loaded context's port however the context came (last session, "-CONTEXT:", a plain path),
// with one start and at most one report when that port is taken.
#include "TestPaths.h"
#include "FlowmillEnv.h"
#include "TransferPeer.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/ContextFile.h"
#include "core/Messages.h"
#include "services/FileTransferWire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string kProgramPath = fmtest::flowmillProgram();
const char* const kProgram = kProgramPath.c_str();
constexpr std::uint16_t kDefaultTransferPort = 2500;

// Waits for `done` every `periodMs` for at most `limitMs`; its last answer.
bool waitFor(const std::function<bool()>& done, int limitMs = 20000, int periodMs = 20) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return done();
        QThread::msleep(static_cast<unsigned long>(periodMs));
    }
    return true;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The TCP ports process `pid` listens on, from its socket descriptors and the kernel's tables,
// as "ss -ltnp" shows them: each with the family ("4" or "6").
std::set<std::pair<std::uint16_t, int>> listeningPorts(qint64 pid) {
    std::set<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget().section(QLatin1Char('/'), -1);
        if (target.startsWith(QStringLiteral("socket:["))) inodes.insert(target.mid(8).chopped(1));
    }
    std::set<std::pair<std::uint16_t, int>> ports;
    for (const auto& [table, family] : {std::pair{"tcp", 4}, std::pair{"tcp6", 6}}) {
        const QByteArray text = readFile(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 10 || f[3] != "0A") continue;  // LISTEN
            if (inodes.count(QString::fromLatin1(f[9])) == 0) continue;
            ports.insert({static_cast<std::uint16_t>(f[1].split(':').last().toUInt(nullptr, 16)), family});
        }
    }
    return ports;
}

bool listensOn(qint64 pid, std::uint16_t port, int family) { return listeningPorts(pid).count({port, family}) != 0; }

// A TCP connection to `host`:`port` (127.0.0.1 or ::1); -1 when refused.
int connectTo(const char* host, std::uint16_t port) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    const bool v6 = std::strchr(host, ':') != nullptr;
    if (v6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ::inet_pton(AF_INET6, host, &a.sin6_addr);
        len = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &a.sin_addr);
        len = sizeof a;
    }
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request for `path` on the wire; the 8 bytes of the answer (fewer when the peer closed).
QByteArray askFor(const char* host, std::uint16_t port, const std::string& path) {
    const int fd = connectTo(host, port);
    if (fd < 0) return {};
    std::vector<char> request(261, 0);
    request[0] = 1;
    std::memcpy(request.data() + 1, path.data(), std::min<std::size_t>(path.size(), 259));
    QByteArray answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[64];
        for (int i = 0; i < 100 && answer.size() < 8; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<int>(n));
        }
    }
    ::close(fd);
    return answer;
}

bool ipv6LoopbackUsable() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One FlowmillV2 process with a home of its own under the test's folder.
class Instance {
public:
    Instance(const QString& root, const QString& name)
        : m_home(root + QLatin1Char('/') + name),
          m_presence(QString::fromStdString(fmtest::ownPresenceName("ft")) + name) {
        for (const char* sub : {"/config/Orvane", "/data", "/served", "/local"})
            QDir().mkpath(m_home + QLatin1String(sub));
        m_rpcPort = fmtest::freePort();
    }
    ~Instance() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString path(const char* name) const { return m_home + QLatin1Char('/') + QLatin1String(name); }
    QString served() const { return path("served"); }
    QString local() const { return path("local"); }
    QString trace() const { return path("trace.log"); }
    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }

    // The settings it reads at start: its automation port, no version check, no assistant, a
    // trace of errors and of the file transfer into its own file, the served folder, and the
    // last session when given.
    void writeSettings(const QString& lastSession = {}) {
        QFile f(path("config/Orvane/FlowmillV2.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString text = QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\n"
                                      "DebugFileName=%3\nFileTransferRoot=%4\n")
                           .arg(m_rpcPort)
                           .arg(TraceLevel::ToFile | TraceLevel::General | TraceLevel::Socket)
                           .arg(trace(), served());
        if (!lastSession.isEmpty()) text += QStringLiteral("[Context]\nLastSession=%1\n").arg(lastSession);
        f.write(text.toUtf8());
    }

    // `download`: File Downloading and Start once started, after typing `typedPort` when given.
    void start(const QStringList& args, bool download = false, const QString& typedPort = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), m_presence);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        if (download) env.insert(QStringLiteral("FLOWMILL_TEST_DOWNLOAD"), QStringLiteral("1"));
        if (!typedPort.isEmpty()) env.insert(QStringLiteral("FLOWMILL_TEST_DOWNLOAD_PORT"), typedPort);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_home);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QString::fromLatin1(kProgram), args);
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    // The trace lines that contain `text`.
    QStringList traceLines(const QString& text) const {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(readFile(trace())).split(QLatin1Char('\n')))
            if (line.contains(text)) lines << line;
        return lines;
    }
    // The message boxes shown so far (their texts as traced).
    QStringList boxes() const {
        QStringList texts;
        const QString head = QStringLiteral("Fmill:Message box: ");
        for (const QString& line : traceLines(head)) texts << line.mid(line.indexOf(head) + head.size()).trimmed();
        return texts;
    }
    bool waitForBox(const QString& text) const {
        return waitFor([&] { return boxes().contains(text); });
    }

    // The readiness query answers (start-up over). It stops the file-transfer listener, so it is
    // asked only of an instance whose listener is not under test.
    bool waitForReadiness() {
        AutomationClient client(FlowmillTrace(), m_rpcPort);
        client.BindRPC(1);
        return waitFor([&] {
            const RpcCallResult r = client.IsFMV2ReadyToExecuteScenario();
            return r.ok() && r.value == 0;
        });
    }

    // A session-end close; the exit code, -1 when it hangs. (An instance with a box or the File
    // Downloading dialog open is left to the destructor's kill.)
    int end() {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    // A session end (SIGTERM) that the process obeys within 5 s; `meanwhile` runs every 20 ms
    // until it has ended.
    bool endsWithinFiveSeconds(const std::function<void()>& meanwhile = {}) {
        m_process.terminate();
        QElapsedTimer t;
        t.start();
        while (!m_process.waitForFinished(20)) {
            if (t.elapsed() > 5000) return false;
            if (meanwhile) meanwhile();
        }
        return m_process.exitStatus() == QProcess::NormalExit;
    }

    // The files of its local folder (the download's temporary file shows here too).
    QStringList localFiles() const {
        return QDir(local()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QString m_home;
    QString m_presence;
    std::uint16_t m_rpcPort = 0;
    QProcess m_process;
};

// A context whose file-transfer fields are `port`, `host`, `remote` and `local`.
QString saveTransferContext(const QString& file, std::uint16_t port, const std::string& host = {},
                            const std::string& remote = {}, const std::string& local = {}) {
    ContextBlock b = MakeDefaultContext();
    b.fileTransferPort = port;
    std::snprintf(b.fileTransferHost, sizeof b.fileTransferHost, "%s", host.c_str());
    std::snprintf(b.fileTransferRemoteFile, sizeof b.fileTransferRemoteFile, "%s", remote.c_str());
    std::snprintf(b.fileTransferLocalFile, sizeof b.fileTransferLocalFile, "%s", local.c_str());
    std::string error;
    EXPECT_TRUE(SaveContextFile(file.toStdString(), b, error)) << error;
    return file;
}

QByteArray randomBytes(int size) {
    std::mt19937 gen(static_cast<unsigned>(size));
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString text(int id) { return QString::fromLatin1(MessageText(id)); }

// A serving instance with its folder; downloading instances started one by one against it.
class FileTransferProcess : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_port = fmtest::freePort();
        ASSERT_NE(m_port, 0);
        m_server = std::make_unique<Instance>(QString::fromStdString(m_env.path()), QStringLiteral("server"));
        m_server->writeSettings();
    }

    // The serving instance, started with its context on the command line, listening on the port.
    void startServer(bool ipv6) {
        const QString ctx = saveTransferContext(m_server->path("server.Ctx"), m_port);
        m_server->start({QStringLiteral("-CONTEXT:") + ctx});
        ASSERT_TRUE(waitFor([&] { return listensOn(m_server->pid(), m_port, ipv6 ? 6 : 4); }))
            << m_server->traceLines("FT").join('\n').toStdString();
    }

    // A downloading instance that asks `host` for `remote` into its local "got.bin" (or `local`,
    // relative to its own folder), on the port of its context (the server's unless given), or on
    // `typedPort` typed into the dialog.
    std::unique_ptr<Instance> download(const char* name, const char* host, const std::string& remote,
                                       std::uint16_t contextPort = 0, const QString& typedPort = {},
                                       const std::string& local = {}) {
        auto d = std::make_unique<Instance>(QString::fromStdString(m_env.path()), QString::fromLatin1(name));
        d->writeSettings();
        const QString ctx = saveTransferContext(
            d->path("d.Ctx"), contextPort != 0 ? contextPort : m_port, host, remote,
            local.empty() ? (d->local() + QStringLiteral("/got.bin")).toStdString() : local);
        d->start({QStringLiteral("-CONTEXT:") + ctx}, true, typedPort);
        return d;
    }

    std::uint16_t m_port = 0;
    std::unique_ptr<Instance> m_server;
};

class FileTransferFamily : public FileTransferProcess, public ::testing::WithParamInterface<const char*> {};

// The whole file arrives byte for byte, several blocks and a last short one; the downloading
// side reports success and the served file is as it was.
TEST_P(FileTransferFamily, DownloadCopiesTheFileByteForByte) {
    const bool ipv6 = std::strchr(GetParam(), ':') != nullptr;
    if (ipv6 && !ipv6LoopbackUsable()) GTEST_SKIP() << "no IPv6 loopback";
    const QByteArray bytes = randomBytes(3 * 8192 * 41 + 77);
    ASSERT_TRUE(writeFile(m_server->served() + QStringLiteral("/data.bin"), bytes));
    ASSERT_NO_FATAL_FAILURE(startServer(ipv6));

    auto d = download("downloader", GetParam(), "data.bin");
    const QString got = d->local() + QStringLiteral("/got.bin");
    ASSERT_TRUE(d->waitForBox(text(143))) << d->boxes().join('\n').toStdString();
    EXPECT_EQ(readFile(got), bytes);
    EXPECT_EQ(d->localFiles(), QStringList{QStringLiteral("got.bin")});  // no temporary file left
    EXPECT_EQ(readFile(m_server->served() + QStringLiteral("/data.bin")), bytes);
    EXPECT_EQ(m_server->end(), 0);
}

INSTANTIATE_TEST_SUITE_P(Loopback, FileTransferFamily, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.index == 0 ? "IPv4" : "IPv6"); });

// A local name whose last part has 250 bytes (relative to the instance's folder: the field holds
// 259 bytes) is written like any other; the hidden temporary file beside it has no room for
// ".<name>.XXXXXX" and keeps the start of the name.
TEST_F(FileTransferProcess, LocalNameOfALongLastPartIsWritten) {
    const QByteArray bytes = randomBytes(8192 + 5);
    ASSERT_TRUE(writeFile(m_server->served() + QStringLiteral("/data.bin"), bytes));
    ASSERT_NO_FATAL_FAILURE(startServer(false));
    const std::string name(250, 'L');
    auto d = download("downloader", "127.0.0.1", "data.bin", 0, {}, "local/" + name);
    ASSERT_TRUE(d->waitForBox(text(143))) << d->boxes().join('\n').toStdString();
    EXPECT_EQ(readFile(d->local() + QLatin1Char('/') + QString::fromStdString(name)), bytes);
    EXPECT_EQ(d->localFiles(), QStringList{QString::fromStdString(name)});  // no temporary file left
    EXPECT_EQ(m_server->end(), 0);
}

// A path outside the served folder, one that leads out of it and a missing file: the serving
// side answers status 255 with size 0, and the downloading side shows "Remote file unknown."
// and creates nothing.
TEST_F(FileTransferProcess, RefusedAndMissingPathsCreateNothing) {
    ASSERT_TRUE(writeFile(QString::fromStdString(m_env.file("outside.bin")), "secret"));
    ASSERT_TRUE(writeFile(m_server->served() + QStringLiteral("/inside.bin"), "inside"));
    ASSERT_NO_FATAL_FAILURE(startServer(false));
    const QByteArray refused("\x02\xff\x00\x00\x00\x00\x00\x00", 8);
    struct Case {
        const char* name;
        std::string remote;
    };
    const Case cases[] = {
        {"absolute", m_env.file("outside.bin")},
        {"dotdot", "../../outside.bin"},
        {"missing", "nothing-here.bin"},
    };
    // The wire first: the request is refused and the server goes on serving.
    for (const Case& c : cases) EXPECT_EQ(askFor("127.0.0.1", m_port, c.remote), refused) << c.name;
    EXPECT_EQ(askFor("127.0.0.1", m_port, "inside.bin").left(2), QByteArray("\x02\x00", 2));

    for (const Case& c : cases) {
        auto d = download(c.name, "127.0.0.1", c.remote);
        EXPECT_TRUE(d->waitForBox(text(141))) << c.name << ": " << d->boxes().join('\n').toStdString();
        EXPECT_EQ(d->localFiles(), QStringList()) << c.name;
    }
    EXPECT_EQ(m_server->end(), 0);
}

// The serving instance is killed while the file is on its way: the downloading side reports the
// closed connection, and the local file it was to replace keeps its old bytes.
TEST_F(FileTransferProcess, ServingPeerKilledMidFileKeepsTheLocalFile) {
    {
        QFile big(m_server->served() + QStringLiteral("/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64{1} << 30));  // sparse: far more than a kill takes to arrive
    }
    ASSERT_NO_FATAL_FAILURE(startServer(false));
    const QString got = QString::fromStdString(m_env.file("downloader/local/got.bin"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(got).path()));
    ASSERT_TRUE(writeFile(got, "the old local file"));
    auto d = download("downloader", "127.0.0.1", "big.bin");

    // Data flows once the temporary file beside the local one grows.
    const bool flowing = waitFor([&] {
        for (const QString& name : d->localFiles())
            if (name.startsWith(QStringLiteral(".got.bin.")) && QFileInfo(d->local() + '/' + name).size() > 0)
                return true;
        return false;
    }, 20000, 2);  // looked at often: the kill lands early in the file
    ASSERT_TRUE(flowing) << d->boxes().join('\n').toStdString();
    ::kill(static_cast<pid_t>(m_server->pid()), SIGKILL);
    ASSERT_TRUE(m_server->process().waitForFinished(10000));

    EXPECT_TRUE(d->waitForBox(text(129))) << d->boxes().join('\n').toStdString();
    EXPECT_EQ(readFile(got), QByteArray("the old local file"));
    EXPECT_EQ(d->localFiles(), QStringList{QStringLiteral("got.bin")});
}

// Start connects to the port typed into the dialog, as it takes the host and names typed: the
// context's port leads nowhere (the downloading instance's own listener there is stopped while
// the dialog is open).
TEST_F(FileTransferProcess, StartUsesThePortTypedInTheDialog) {
    const QByteArray bytes = randomBytes(8192 * 5 + 3);
    ASSERT_TRUE(writeFile(m_server->served() + QStringLiteral("/data.bin"), bytes));
    ASSERT_NO_FATAL_FAILURE(startServer(false));
    const std::uint16_t elsewhere = fmtest::freePort();
    ASSERT_NE(elsewhere, m_port);

    auto d = download("typed", "127.0.0.1", "data.bin", elsewhere, QString::number(m_port));
    ASSERT_TRUE(d->waitForBox(text(143))) << d->boxes().join('\n').toStdString();
    EXPECT_EQ(readFile(d->local() + QStringLiteral("/got.bin")), bytes);
    EXPECT_TRUE(d->traceLines(QStringLiteral("Sending connect TCP")).join('\n').contains(QStringLiteral(" port %1").arg(m_port)));
}

// The serving instance obeys a session end in the middle of a large file that a slow peer
// reads a block at a time.
TEST_F(FileTransferProcess, SessionEndWhileServingASlowPeerEndsWithinFiveSeconds) {
    {
        QFile big(m_server->served() + QStringLiteral("/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64{1} << 30));  // sparse
    }
    ASSERT_NO_FATAL_FAILURE(startServer(false));
    const int fd = connectTo("127.0.0.1", m_port);
    ASSERT_GE(fd, 0);
    std::vector<char> request(261, 0);
    request[0] = 1;
    std::memcpy(request.data() + 1, "big.bin", 7);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), 261);
    std::uint64_t got = 0;
    auto readABlock = [&] {
        pollfd p{fd, POLLIN, 0};
        char buf[8192];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got += static_cast<std::uint64_t>(n);
        }
    };
    for (int i = 0; i < 100 && got < 8 * 8192; ++i) readABlock();
    ASSERT_GE(got, 8u * 8192u) << "the file is on its way";

    EXPECT_TRUE(m_server->endsWithinFiveSeconds(readABlock));
    ::close(fd);
}

// The downloading instance obeys a session end in the middle of a file that trickles in: the
// download stops as Stop stops it, the dialog is answered, and no part of the file is left.
TEST_F(FileTransferProcess, SessionEndWhileDownloadingEndsWithinFiveSecondsLeavingNoFile) {
    std::atomic<bool> over{false};
    fttest::FakeServer slow([&over](int fd, const std::vector<std::uint8_t>&) {
        const auto answer = filetransfer::buildAnswer(0, 100u << 20);
        fttest::sendAll(fd, answer.data(), answer.size());
        const std::vector<std::uint8_t> block(8192, 0x5a);
        for (int i = 0; i < 1200 && !over; ++i) {  // a minute at most
            if (!fttest::sendAll(fd, block.data(), block.size())) return;
            QThread::msleep(50);
        }
    });
    ASSERT_TRUE(slow.ok());
    auto d = download("downloader", "127.0.0.1", "big.bin", slow.port());
    const bool flowing = waitFor([&] {
        for (const QString& name : d->localFiles())
            if (QFileInfo(d->local() + '/' + name).size() > 0) return true;
        return false;
    });
    ASSERT_TRUE(flowing) << d->boxes().join('\n').toStdString();

    EXPECT_TRUE(d->endsWithinFiveSeconds());
    EXPECT_TRUE(d->localFiles().isEmpty()) << d->localFiles().join(' ').toStdString();
    over = true;
}

// A download that failed shows its box in front of the dialog; a session end then answers both
// and the program ends. Several instances at once, as the box and the dialog may be answered in
// either order.
TEST_F(FileTransferProcess, SessionEndWithAFailedDownloadsBoxOpenEndsWithinFiveSeconds) {
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 3; ++i) {
        // Nothing listens on the context's port once the dialog stopped the instance's own listener.
        const std::string name = "failed" + std::to_string(i);
        instances.push_back(download(name.c_str(), "127.0.0.1", "any.bin", fmtest::freePort()));
    }
    for (auto& d : instances) ASSERT_TRUE(d->waitForBox(text(132))) << d->boxes().join('\n').toStdString();
    QThread::msleep(300);  // the boxes are up
    for (auto& d : instances) {
        EXPECT_TRUE(d->endsWithinFiveSeconds());
        EXPECT_TRUE(d->localFiles().isEmpty()) << d->localFiles().join(' ').toStdString();
    }
}

// How the start-up context comes: the last session, "-CONTEXT:", or a plain path.
enum class Way { LastSession, ContextOption, PlainPath };

struct WayCase {
    Way way;
    const char* name;
    bool box;  // message 144 in a box (else only in the trace and the event log)
};

void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

class StartupTransferPort : public fmtest::TempEnvTest, public ::testing::WithParamInterface<WayCase> {
protected:
    void SetUp() override {
        m_port = fmtest::freePort();
        ASSERT_NE(m_port, 0);
        ASSERT_NE(m_port, kDefaultTransferPort);
        m_instance = std::make_unique<Instance>(QString::fromStdString(m_env.path()), QStringLiteral("fm"));
    }

    void startWithContext() {
        const QString ctx = saveTransferContext(m_instance->path("port.Ctx"), m_port);
        switch (GetParam().way) {
        case Way::LastSession:
            m_instance->writeSettings(ctx);
            m_instance->start({});
            break;
        case Way::ContextOption:
            m_instance->writeSettings();
            m_instance->start({QStringLiteral("-CONTEXT:") + ctx});
            break;
        case Way::PlainPath:
            m_instance->writeSettings();
            m_instance->start({ctx});
            break;
        }
    }

    QStringList bindFailures() const { return m_instance->traceLines(QStringLiteral("Can't bind on port")); }

    std::uint16_t m_port = 0;
    std::unique_ptr<Instance> m_instance;
};

// The listener listens on the loaded context's port, on IPv4 and IPv6, after one start, and
// never on the default's port.
TEST_P(StartupTransferPort, ListensOnTheLoadedContextsPort) {
    ASSERT_NO_FATAL_FAILURE(startWithContext());
    const qint64 pid = m_instance->pid();
    ASSERT_TRUE(waitFor([&] { return listensOn(pid, m_port, 4); }))
        << m_instance->traceLines(QStringLiteral("FT")).join('\n').toStdString();
    const int fd = connectTo("127.0.0.1", m_port);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    if (ipv6LoopbackUsable()) {
        EXPECT_TRUE(listensOn(pid, m_port, 6));
    }
    EXPECT_FALSE(listensOn(pid, kDefaultTransferPort, 4));
    EXPECT_FALSE(listensOn(pid, kDefaultTransferPort, 6));
    EXPECT_EQ(m_instance->traceLines(QStringLiteral("Starting File receiving thread")).size(), 1);
    EXPECT_EQ(bindFailures(), QStringList());
    EXPECT_EQ(m_instance->end(), 0);
}

// With the loaded port taken, the one start fails on that port only, with one report: a box,
// or, after a command-line option, the event-log line alone.
TEST_P(StartupTransferPort, PortInUseIsReportedOnceForThatPort) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    ASSERT_NO_FATAL_FAILURE(startWithContext());
    ASSERT_TRUE(waitFor([&] { return !bindFailures().isEmpty(); }));
    if (GetParam().box) {
        EXPECT_TRUE(m_instance->waitForBox(text(144)));
    }
    // Start-up is over and every report it made has been shown.
    ASSERT_TRUE(m_instance->waitForReadiness());
    ASSERT_TRUE(m_instance->waitForReadiness());

    const QStringList failures = bindFailures();
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Can't bind on port %1 ").arg(m_port)))
        << failures[0].toStdString();
    EXPECT_EQ(m_instance->traceLines(QStringLiteral("Starting File receiving thread")).size(), 1);
    EXPECT_EQ(m_instance->boxes().count(text(144)), GetParam().box ? 1 : 0);
    EXPECT_EQ(m_instance->traceLines(text(144)).size(), 1);  // the box's trace or the event-log line
    ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(Ways, StartupTransferPort,
                         ::testing::Values(WayCase{Way::LastSession, "LastSession", true},
                                           WayCase{Way::ContextOption, "ContextOption", false},
                                           WayCase{Way::PlainPath, "PlainPath", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
